// The table-driven dialogs: descriptors and their entries, the Qt dialog that runs them, the
// message presenter, and the Options dialogs and toggles built on them.
#pragma once
#include "dialogs/channel_filter_dialog.h"
#include "dialogs/controls_dialog.h"
#include "dialogs/dialog_table.h"
#include "dialogs/far_memory.h"
#include "dialogs/manager_settings.h"
#include "dialogs/message_presenter.h"
#include "dialogs/metronome_dialog.h"
#include "dialogs/options_dialog.h"
#include "dialogs/options_toggles.h"
#include "dialogs/table_dialog.h"
