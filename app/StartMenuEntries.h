#pragma once

class InteractiveUser;

// Deletes "Quorvex.lnk" and "Remove Quorvex.lnk" from `user`'s start-menu folder "Quorvex", then
// the folder when nothing else is left in it; nothing for nobody. The folder is opened once
// without following a link and held; the shortcuts are opened relative to it and go only as files
// (or links) at their own real paths. A folder that is a link, or not at its own real path, is
// left as it is.
void RemoveStartMenuEntries(const InteractiveUser& user);
