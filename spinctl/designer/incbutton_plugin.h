// Qt Designer's palette entry for the spin button, and its task-menu entry that runs the
// library's own style dialog on the selected button.
#pragma once
#include <QtDesigner/QDesignerTaskMenuExtension>
#include <QtDesigner/QExtensionFactory>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

class QAction;

namespace spinctl {

class IncButton;

class IncButtonPlugin : public QObject, public QDesignerCustomWidgetInterface {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetInterface")
    Q_INTERFACES(QDesignerCustomWidgetInterface)
  public:
    explicit IncButtonPlugin(QObject* parent = nullptr);

    QString name() const override;
    QString group() const override;
    QString toolTip() const override;
    QString whatsThis() const override;
    QString includeFile() const override;
    QIcon icon() const override;
    bool isContainer() const override;
    QString domXml() const override;
    QWidget* createWidget(QWidget* parent) override;
    bool isInitialized() const override;
    void initialize(QDesignerFormEditorInterface* core) override;

  private:
    bool initialized_ = false;
};

// "Inc. Button Control Style...": the style dialog on the button's identifier and arrow; the
// result goes through the form's cursor when the button sits in a form, so it can be undone.
class IncButtonTaskMenu : public QObject, public QDesignerTaskMenuExtension {
    Q_OBJECT
    Q_INTERFACES(QDesignerTaskMenuExtension)
  public:
    IncButtonTaskMenu(IncButton* button, QObject* parent);
    QAction* preferredEditAction() const override;
    QList<QAction*> taskActions() const override;

  private:
    void edit_style();

    IncButton* button_;
    QAction* edit_;
};

class IncButtonTaskMenuFactory : public QExtensionFactory {
    Q_OBJECT
  public:
    explicit IncButtonTaskMenuFactory(QExtensionManager* parent = nullptr);

  protected:
    QObject* createExtension(QObject* object, const QString& iid, QObject* parent) const override;
};

} // namespace spinctl
