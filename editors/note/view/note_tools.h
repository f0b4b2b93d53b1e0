// The note editor's palette: its nineteen tools, the states kept in the user file's section
// "NOTETOOLS" with the new-note channel written last, and the CHANNEL and VELOCITY dialogs.
#pragma once
#include "kit/tool_palette.h"
#include "note_values.h"

#include <optional>
#include <span>
#include <vector>

class QWidget;

namespace virella {

class MessagePresenter;

namespace note {

inline constexpr const char* kToolSection = "NOTETOOLS";
inline constexpr const char* kPaletteClass = "ToolClass";
inline constexpr int kPaletteColumns = 3;

std::span<const kit::ToolSpec> note_tools();

struct ToolSettings {
    std::vector<int> states;
    int channel = 0; // 0..15
};
ToolSettings read_tool_settings(const char* file);
bool write_tool_settings(const char* file, const ToolSettings& settings);

// The two small dialogs of the palette; tests answer them with a fake.
class ToolDialogs {
  public:
    virtual ~ToolDialogs() = default;
    // "Set Channel": 1..16 shown, 0..15 answered.
    virtual std::optional<int> channel(QWidget* owner, int channel) = 0;
    // "Set Velocity": 1..127.
    virtual std::optional<int> velocity(QWidget* owner, int velocity) = 0;
};

// The table-driven Qt dialogs.
class QtToolDialogs : public ToolDialogs {
  public:
    explicit QtToolDialogs(MessagePresenter& presenter) : presenter_(presenter) {}
    std::optional<int> channel(QWidget* owner, int channel) override;
    std::optional<int> velocity(QWidget* owner, int velocity) override;

  private:
    MessagePresenter& presenter_;
};

// The dialog of the resource name ("CHANNEL", "VELOCITY") opened without waiting, for a look
// at it; null for another name.
QWidget* open_tool_dialog(QWidget* owner, MessagePresenter& presenter, const QString& name);

} // namespace note
} // namespace virella
