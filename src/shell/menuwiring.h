#pragma once

#include "shell/uiservices.h"

class frmMain;

// Each subsystem gives its own menu entries their commands. The main window calls every one of these
// once, when it is built; a subsystem whose windows do not exist yet leaves its entries unwired.
void wireEntryMenus(frmMain &main);
void wireBrowseMenus(frmMain &main);
void wireUserMenus(frmMain &main);
void wireReportMenus(frmMain &main);
void wireStatsMenus(frmMain &main);
void wireMaintenanceMenus(frmMain &main);
void wireHelpMenus(frmMain &main);
void wireAnalysisMenus(frmMain &main);
void wireHarvestMenus(frmMain &main);
void wireLabourMenus(frmMain &main);
void wirePlanMenus(frmMain &main);

// Builds the window afresh and runs it modally over the main window (Window's constructor takes the parent).
template <typename Window>
void openModal(frmMain &main)
{
    Window window(&main);
    Ui::services().execDialog(&window);
}
