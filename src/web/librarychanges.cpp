/*
 * Answers the page's library requests with either the whole list or only the rows changed since
 * the revision the page names. One lock guards the shared state: the rows last sent (keyed by id,
 * as JSON text), the current answer revision and the library revision last read. A request naming
 * any revision other than the current one gets everything.
 */
#include "web/librarychanges.h"

#include "web/bridgejson.h"

#include <climits>

namespace {

// Built by hand so that the already serialized row texts can be spliced in without being parsed
// again.
std::string answerText(bool full, const std::string &games, const std::string &removed, int revision, int since)
{
    return "{\"full\":" + std::string(full ? "true" : "false") + ",\"games\":[" + games + "],\"removed\":[" + removed
           + "],\"revision\":" + std::to_string(revision) + ",\"since\":" + std::to_string(since) + "}";
}

} // namespace

std::optional<std::string> LibraryChanges::answer(int revision, uint64_t libraryRevision, const Reader &read)
{
    std::lock_guard lock(m_lock);
    // Revision 0 means nothing has been sent yet, so every request is answered in full.
    const bool full = m_revision == 0 || revision != m_revision;
    // If the library revision is unchanged since the last read, the reader is skipped and an empty
    // delta is returned.
    if (!full && m_readAt != 0 && libraryRevision == m_readAt)
        return answerText(false, {}, {}, m_revision, revision);

    const std::optional<Rows> wasRead = read();
    // A failed read leaves every member unchanged.
    if (!wasRead)
        return std::nullopt;
    const Rows &rows = *wasRead;
    std::unordered_map<int64_t, std::string> now;
    now.reserve(rows.rows.size());
    std::vector<const std::string *> order;
    order.reserve(rows.rows.size());
    for (const db::Game &row : rows.rows) {
        auto [at, added] = now.emplace(row.id, BridgeJson::myGame(row).dump(-1, ' ', false,
                                                                              nlohmann::json::error_handler_t::replace));
        // A repeated id keeps its first row's text and appears once in a full answer.
        if (added)
            order.push_back(&at->second);
    }

    std::string games;
    std::string removed;
    const auto append = [](std::string &list, const std::string &item) {
        if (!list.empty())
            list += ',';
        list += item;
    };
    if (full) {
        for (const std::string *entry : order)
            append(games, *entry);
    } else {
        for (const db::Game &row : rows.rows) {
            const std::string &entry = now.at(row.id);
            const auto known = m_sent.find(row.id);
            if (known == m_sent.end() || known->second != entry)
                append(games, entry);
        }
        for (const auto &[id, entry] : m_sent)
            if (!now.count(id))
                append(removed, std::to_string(id));
    }
    if (full || !games.empty() || !removed.empty()) {
        // The revision advances only when something is sent, and it wraps from INT_MAX to 1 so it
        // never returns to 0.
        m_revision = m_revision == INT_MAX ? 1 : m_revision + 1;
        m_sent = std::move(now);
    }
    m_readAt = rows.libraryRevision;
    return answerText(full, games, removed, m_revision, revision);
}
