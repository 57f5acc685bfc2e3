#pragma once

class frmMain;

// Each subsystem gives its own menu entries their commands. The main window calls every one of these
// once, when it is built; a subsystem whose windows do not exist yet leaves its entries unwired.
void wireEntryMenus(frmMain &main);
void wireBrowseMenus(frmMain &main);
void wireUserMenus(frmMain &main);
void wireReportMenus(frmMain &main);
void wireMaintenanceMenus(frmMain &main);
void wireHelpMenus(frmMain &main);
