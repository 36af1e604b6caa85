#pragma once
// LibraryChanges: what the page's copy of the library lacks, so that a page asking again is sent
// what changed rather than the whole library (10,000 games are over a megabyte of JSON, which
// the page would parse on every refresh).
//
// It keeps the entries it last sent (by game id, as the text the page received) under a revision
// number. A page that names that revision gets the entries that are new or changed and the ids
// that are gone; any other revision (0 for a page without a copy, a page loaded afresh, a copy
// that missed an answer) gets the whole list. Every answer that sends a change starts a new
// revision; an answer without changes keeps it.
//
// It also keeps the library's revision (DbUtil::gamesRevision) of the rows behind its entries: a
// page that holds the last answer while the library has not moved since is told that nothing
// changed without a read of the rows, at the same cost for any size of library.
//
// Threads: answer() may run on any thread; one lock serialises the answers.

#include "db/rows.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class LibraryChanges
{
public:
    // The installed rows in list order and the library's revision they were read at.
    struct Rows
    {
        uint64_t libraryRevision = 0;
        std::vector<db::Game> rows;
    };
    // The rows; none when the library could not be read.
    using Reader = std::function<std::optional<Rows>()>;

    // The compact JSON text for a page whose copy is at `revision`: {"full": bool, "games":
    // [entries in list order], "removed": [ids], "revision": the copy's revision after this
    // answer, "since": the revision asked about}. Entries are those of BridgeJson::myGame.
    // `libraryRevision` is the library's revision now; `read` is called only when the rows
    // behind the last answer are of another one, or the page's copy is not that answer's. None
    // when `read` could not read the rows: what was sent is kept as it was.
    std::optional<std::string> answer(int revision, uint64_t libraryRevision, const Reader &read);

private:
    std::mutex m_lock;
    int m_revision = 0;       // 0: nothing sent yet
    uint64_t m_readAt = 0;    // the library's revision of the rows behind m_sent; 0: unknown
    std::unordered_map<int64_t, std::string> m_sent;
};
