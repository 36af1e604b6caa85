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
// Threads: answer() may run on any thread; one lock serialises the answers.

#include "db/rows.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class LibraryChanges
{
public:
    // The compact JSON text for a page whose copy is at `revision`, given the installed rows in
    // list order: {"full": bool, "games": [entries in list order], "removed": [ids],
    // "revision": the copy's revision after this answer, "since": the revision asked about}.
    // Entries are those of BridgeJson::myGame.
    std::string answer(int revision, const std::vector<db::Game> &rows);

private:
    std::mutex m_lock;
    int m_revision = 0; // 0: nothing sent yet
    std::unordered_map<int64_t, std::string> m_sent;
};
