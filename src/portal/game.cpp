/*
 * Reads one dadezo::Game from a portal JSON object, one call per member in the struct's key order.
 * Eight keys go through required: categoryshortname, emulatorid, emulatorshortname, gameid,
 * gamename, icon, needsize and size. All the others go through optional, because the portal may
 * leave them out. DbUtil::toDbGame later reads gameid, emulatorid, icon, size, gamename, filename
 * and playurl from the result.
 */
#include "portal/game.h"

#include "portal/jsonread.h"

namespace dadezo {

void from_json(const nlohmann::json &j, Game &g)
{
    using jsonread::optional;
    using jsonread::required;
    // allscreens is the one list member; the others are single texts, apart from needsize.
    optional(j, "allscreens", g.allscreens);
    optional(j, "app_alias_name", g.app_alias_name);
    optional(j, "bad", g.bad);
    optional(j, "carfreestr", g.carfreestr);
    optional(j, "categoryid", g.categoryid);
    required(j, "categoryshortname", g.categoryshortname);
    optional(j, "description", g.description);
    optional(j, "directx", g.directx);
    optional(j, "dotnet", g.dotnet);
    optional(j, "download_price", g.download_price);
    optional(j, "downloads", g.downloads);
    optional(j, "emucore", g.emucore);
    // Ids stay texts here; DbUtil::toDbGame turns emulatorid and gameid into the row's numbers
    // with db::readInt32.
    required(j, "emulatorid", g.emulatorid);
    required(j, "emulatorshortname", g.emulatorshortname);
    optional(j, "fbnname", g.fbnname);
    optional(j, "fee", g.fee);
    optional(j, "fid", g.fid);
    // When filename is absent, toDbGame stores an empty text in the row.
    optional(j, "filename", g.filename);
    optional(j, "filesize", g.filesize);
    required(j, "gameid", g.gameid);
    required(j, "gamename", g.gamename);
    optional(j, "good", g.good);
    required(j, "icon", g.icon);
    optional(j, "is_comment", g.is_comment);
    optional(j, "is_control", g.is_control);
    optional(j, "is_copyright", g.is_copyright);
    optional(j, "is_download", g.is_download);
    optional(j, "is_fight", g.is_fight);
    optional(j, "is_handle", g.is_handle);
    optional(j, "is_ol", g.is_ol);
    optional(j, "is_pk", g.is_pk);
    optional(j, "is_pthrough", g.is_pthrough);
    optional(j, "is_try", g.is_try);
    optional(j, "isrootdir", g.isrootdir);
    optional(j, "language", g.language);
    optional(j, "max", g.max);
    optional(j, "min", g.min);
    // needsize is the only member held as a number (std::int64_t); size, just below, is a text.
    required(j, "needsize", g.needsize);
    optional(j, "orgname", g.orgname);
    optional(j, "package_name", g.package_name);
    optional(j, "pcver", g.pcver);
    // toDbGame reads playurl only for platform 138, and only when it is present and not empty,
    // storing it with backslashes.
    optional(j, "playurl", g.playurl);
    optional(j, "rating", g.rating);
    optional(j, "req_device_version", g.req_device_version);
    optional(j, "req_system_version", g.req_system_version);
    optional(j, "share_reason", g.share_reason);
    required(j, "size", g.size);
    optional(j, "start_sell_time", g.start_sell_time);
    optional(j, "storeurl", g.storeurl);
    optional(j, "topicon", g.topicon);
    optional(j, "tv_icon", g.tv_icon);
    optional(j, "uid", g.uid);
    optional(j, "updatedtime", g.updatedtime);
    optional(j, "username", g.username);
    optional(j, "vcver", g.vcver);
    optional(j, "version", g.version);
    optional(j, "versioncode", g.versioncode);
    optional(j, "video_thumbnail", g.video_thumbnail);
    optional(j, "video_url", g.video_url);
    optional(j, "vr", g.vr);
}

} // namespace dadezo
