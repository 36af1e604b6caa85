/*
 * Fills each portal answer record from a JSON object, one call per member. required is used for
 * fields held as plain values, and optional for fields held as std::optional. Each call reads its
 * own key, so the order of calls does not change the result. It only decides which missing
 * required key raises first when several are absent.
 */
#include "portal/records.h"

#include "portal/jsonread.h"

namespace dadezo {

using jsonread::optional;
using jsonread::required;

void from_json(const nlohmann::json &j, ModuleInfo &r)
{
    // desc, id, name and url must be present; the launch details exe_name, params, reg_name and
    // status may be absent.
    required(j, "desc", r.desc);
    optional(j, "exe_name", r.exe_name);
    required(j, "id", r.id);
    required(j, "name", r.name);
    optional(j, "params", r.params);
    optional(j, "reg_name", r.reg_name);
    optional(j, "status", r.status);
    required(j, "url", r.url);
}

void from_json(const nlohmann::json &j, ModuleList &r)
{
    // Only code is required, so an answer with a code and no data still reads, with data left
    // without a value.
    required(j, "code", r.code);
    optional(j, "data", r.data);
}

void from_json(const nlohmann::json &j, ContactInfo &r)
{
    required(j, "email", r.email);
    required(j, "qq", r.qq);
    required(j, "qq_group", r.qq_group);
    required(j, "website", r.website);
}

void from_json(const nlohmann::json &j, GroupItem &r)
{
    required(j, "count", r.count);
    required(j, "id", r.id);
    required(j, "name", r.name);
}

void from_json(const nlohmann::json &j, GameList &r)
{
    // Only count may be absent; the three filter groups and the game list must all be present,
    // even when they are empty.
    required(j, "categorygroup", r.categorygroup);
    optional(j, "count", r.count);
    required(j, "emulatorgroup", r.emulatorgroup);
    required(j, "gamelist", r.gamelist);
    required(j, "languagegroup", r.languagegroup);
    required(j, "msg", r.msg);
    required(j, "status", r.status);
}

void from_json(const nlohmann::json &j, AdItem &r)
{
    // Every key is optional, so an empty JSON object still reads into an AdItem.
    optional(j, "action", r.action);
    optional(j, "ad_id", r.ad_id);
    optional(j, "attach_id", r.attach_id);
    optional(j, "desc", r.desc);
    optional(j, "device", r.device);
    optional(j, "group_id", r.group_id);
    optional(j, "icon", r.icon);
    optional(j, "id", r.id);
    optional(j, "needlogin", r.needlogin);
    optional(j, "order_num", r.order_num);
    optional(j, "target", r.target);
    optional(j, "title", r.title);
    optional(j, "version", r.version);
}

void from_json(const nlohmann::json &j, Topic &r)
{
    optional(j, "banner", r.banner);
    // commentcount is a topic's one required key; a topic without it makes the whole featured page
    // fail to read.
    required(j, "commentcount", r.commentcount);
    optional(j, "count", r.count);
    optional(j, "desc", r.desc);
    optional(j, "icon", r.icon);
    optional(j, "id", r.id);
    optional(j, "name", r.name);
}

void from_json(const nlohmann::json &j, FeaturedPage &r)
{
    // All twelve keys are optional, so a page that lacks a section still reads, with that section
    // left without a value.
    optional(j, "ads_index_gamedetail", r.ads_index_gamedetail);
    optional(j, "ads_index_left", r.ads_index_left);
    optional(j, "game_list_action", r.game_list_action);
    optional(j, "game_list_fight", r.game_list_fight);
    optional(j, "game_list_hot", r.game_list_hot);
    optional(j, "game_list_new", r.game_list_new);
    optional(j, "game_list_racing", r.game_list_racing);
    optional(j, "game_list_recommend", r.game_list_recommend);
    optional(j, "game_list_shoot", r.game_list_shoot);
    optional(j, "game_list_totalhot", r.game_list_totalhot);
    optional(j, "game_top", r.game_top);
    optional(j, "special_list", r.special_list);
}

void from_json(const nlohmann::json &j, Banner &r)
{
    // img_url and turn_type must be present; game_id and turn_url may be absent, so a banner may
    // carry only the target its turn_type uses.
    optional(j, "game_id", r.game_id);
    required(j, "img_url", r.img_url);
    required(j, "turn_type", r.turn_type);
    optional(j, "turn_url", r.turn_url);
}

void from_json(const nlohmann::json &j, BannerList &r)
{
    // Unlike ModuleList, data is required here.
    required(j, "code", r.code);
    required(j, "data", r.data);
}

void from_json(const nlohmann::json &j, UpdateInfo &r)
{
    required(j, "description", r.description);
    required(j, "downloadurl", r.downloadurl);
    optional(j, "pubdate", r.pubdate);
    required(j, "version", r.version);
}

void from_json(const nlohmann::json &j, SourceData &r)
{
    required(j, "address", r.address);
    required(j, "share_name", r.share_name);
}

void from_json(const nlohmann::json &j, DownloadUrl &r)
{
    optional(j, "filelist", r.filelist);
    // filelist2 and fileurl2 are required, while filelist, fileurl, filemd5 and volumeurl may be
    // absent.
    required(j, "filelist2", r.filelist2);
    optional(j, "filemd5", r.filemd5);
    optional(j, "fileurl", r.fileurl);
    required(j, "fileurl2", r.fileurl2);
    required(j, "msg", r.msg);
    required(j, "source_data", r.source_data);
    required(j, "status", r.status);
    required(j, "volume", r.volume);
    optional(j, "volumeurl", r.volumeurl);
}

void from_json(const nlohmann::json &j, UserInfo &r)
{
    // _run_time is the only optional member; ticket and uid must be present, though either may
    // still be an empty text.
    optional(j, "_run_time", r._run_time);
    required(j, "msg", r.msg);
    required(j, "prohibited", r.prohibited);
    required(j, "status", r.status);
    required(j, "ticket", r.ticket);
    required(j, "uid", r.uid);
    required(j, "username", r.username);
}

void from_json(const nlohmann::json &j, UploadFile &r)
{
    required(j, "fullurl", r.fullurl);
    required(j, "url", r.url);
}

void from_json(const nlohmann::json &j, UploadResp &r)
{
    required(j, "code", r.code);
    optional(j, "data", r.data);
    required(j, "msg", r.msg);
    optional(j, "time", r.time);
}

} // namespace dadezo
