#pragma once

class LoginItem;
class OpenApplications;

// The system services the settings panes reach beyond the settings: starting at login and the
// applications open now. The real ones are made on first use; a test hands in fakes (and
// hands back null when done). Main thread only.
namespace SettingsFacilities {

LoginItem &loginItem();
void setLoginItem(LoginItem *item);

OpenApplications &openApplications();
void setOpenApplications(OpenApplications *open);

} // namespace SettingsFacilities
