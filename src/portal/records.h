#pragma once
// The portal's answers as plain records of namespace dadezo, one per kind of answer, with their
// JSON readers. Fields carry the portal's JSON keys as names, in key order; std::optional marks a
// member the portal may leave out (no value is distinct from an empty text or list).
//
// Records are values: default-constructed by their owner, filled by from_json (which raises
// nlohmann::json's exception on a missing required member or a member of the wrong JSON type),
// copied whole, also across threads. A reader that succeeds resets every optional field the new
// answer lacks.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "portal/game.h"

namespace dadezo {

struct ModuleInfo {
    std::string desc;
    std::optional<std::string> exe_name;
    std::int64_t id = 0;
    std::string name;
    std::optional<std::vector<std::string>> params;
    std::optional<std::string> reg_name;
    std::optional<std::int64_t> status;
    std::string url;
};

// The runtime-component list.
struct ModuleList {
    std::int64_t code = 0;
    std::optional<std::vector<ModuleInfo>> data;
};

// The contact data.
struct ContactInfo {
    std::string email;
    std::string qq;
    std::string qq_group;
    std::string website;
};

// One choice of a filter group.
struct GroupItem {
    std::string count;
    std::string id;
    std::string name;
};

// One page of the catalogue with the filter groups.
struct GameList {
    std::vector<GroupItem> categorygroup;
    std::optional<std::string> count;
    std::vector<GroupItem> emulatorgroup;
    std::vector<Game> gamelist;
    std::vector<GroupItem> languagegroup;
    std::string msg;
    std::int64_t status = 0;
};

// One advertisement slot; every member is optional.
struct AdItem {
    std::optional<std::string> action;
    std::optional<std::string> ad_id;
    std::optional<std::string> attach_id;
    std::optional<std::string> desc;
    std::optional<std::string> device;
    std::optional<std::string> group_id;
    std::optional<std::string> icon;
    std::optional<std::string> id;
    std::optional<std::string> needlogin;
    std::optional<std::string> order_num;
    std::optional<std::string> target;
    std::optional<std::string> title;
    std::optional<std::string> version;
};

// One special topic.
struct Topic {
    std::optional<std::string> banner;
    std::int64_t commentcount = 0;
    std::optional<std::string> count;
    std::optional<std::string> desc;
    std::optional<std::string> icon;
    std::optional<std::string> id;
    std::optional<std::string> name;
};

// The featured page; every member is optional.
struct FeaturedPage {
    std::optional<std::vector<AdItem>> ads_index_gamedetail;
    std::optional<std::vector<AdItem>> ads_index_left;
    std::optional<std::vector<Game>> game_list_action;
    std::optional<std::vector<Game>> game_list_fight;
    std::optional<std::vector<Game>> game_list_hot;
    std::optional<std::vector<Game>> game_list_new;
    std::optional<std::vector<Game>> game_list_racing;
    std::optional<std::vector<Game>> game_list_recommend;
    std::optional<std::vector<Game>> game_list_shoot;
    std::optional<std::vector<Game>> game_list_totalhot;
    std::optional<Game> game_top;
    std::optional<std::vector<Topic>> special_list;
};

// One carousel picture (turn_type 1 opens a game, 2 an address).
struct Banner {
    std::optional<std::int64_t> game_id;
    std::string img_url;
    std::int64_t turn_type = 0;
    std::optional<std::string> turn_url;
};

// The carousel answer.
struct BannerList {
    std::int64_t code = 0;
    std::vector<Banner> data;
};

// The version-check answer.
struct UpdateInfo {
    std::string description;
    std::string downloadurl;
    std::optional<std::string> pubdate;
    std::string version;
};

// The origin of a download.
struct SourceData {
    std::string address;
    std::string share_name;
};

// The download addresses of a game.
struct DownloadUrl {
    std::optional<std::vector<std::string>> filelist;
    std::vector<std::string> filelist2;
    std::optional<std::string> filemd5;
    std::optional<std::string> fileurl;
    std::string fileurl2;
    std::string msg;
    SourceData source_data;
    std::int64_t status = 0;
    std::string volume;
    std::optional<std::string> volumeurl;
};

// The registration answer.
struct UserInfo {
    std::optional<double> _run_time;
    std::string msg;
    bool prohibited = false;
    std::int64_t status = 0;
    std::string ticket;
    std::string uid;
    std::string username;
};

// A stored file inside an upload answer.
struct UploadFile {
    std::string fullurl;
    std::string url;
};

// The answer to one file upload.
struct UploadResp {
    std::int64_t code = 0;
    std::optional<UploadFile> data;
    std::string msg;
    std::optional<std::string> time;
};

void from_json(const nlohmann::json &j, ModuleInfo &r);
void from_json(const nlohmann::json &j, ModuleList &r);
void from_json(const nlohmann::json &j, ContactInfo &r);
void from_json(const nlohmann::json &j, GroupItem &r);
void from_json(const nlohmann::json &j, GameList &r);
void from_json(const nlohmann::json &j, AdItem &r);
void from_json(const nlohmann::json &j, Topic &r);
void from_json(const nlohmann::json &j, FeaturedPage &r);
void from_json(const nlohmann::json &j, Banner &r);
void from_json(const nlohmann::json &j, BannerList &r);
void from_json(const nlohmann::json &j, UpdateInfo &r);
void from_json(const nlohmann::json &j, SourceData &r);
void from_json(const nlohmann::json &j, DownloadUrl &r);
void from_json(const nlohmann::json &j, UserInfo &r);
void from_json(const nlohmann::json &j, UploadFile &r);
void from_json(const nlohmann::json &j, UploadResp &r);

} // namespace dadezo
