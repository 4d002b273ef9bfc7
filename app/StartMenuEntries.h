#pragma once

// Deletes "Quorvex.lnk" and "Remove Quorvex.lnk" from the user's start-menu folder "Quorvex",
// then the folder when nothing else is left in it.
void RemoveStartMenuEntries();
