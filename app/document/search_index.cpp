/*
 * Gathers the text of a graph and its node records into an in-memory full-text table and turns
 * query hits back into nodes. compute opens the database through create, then walks the node pool
 * once, building each row's text in one reused buffer and storing it with add, all in a single
 * transaction. match returns rowids, which nodeForRow maps back to pool records, so both sides
 * must keep the same offset of one between rowid and pool index.
 */
#include "document/search_index.h"

#include <sqlite3.h>

#include "gdl/context.h"
#include "gdl/label_text.h"
#include "vakta/pool.h"

namespace {

// Limits of the pieces of text, in characters.
constexpr int kGraphPieceLimit = 4096;
constexpr int kLabelLimit = 512;
constexpr int kInfoLimit = 512;
constexpr int kTitleLimit = 128;

// Appends one piece: escapes dropped, white space folded, nothing escaped,
// a blank before it when the buffer holds text.
void append_piece(plexa_vector_char_t *buffer, const char *text, int limit, bool symbol_words) {
  // Callers pass optional attributes unchecked: a null or empty piece adds nothing to the row.
  if (!text || !*text)
    return;
  plexa_label_to_text(text, limit, 1, 0, 1, 0, symbol_words ? 1 : 0, PLEXA_LABEL_ESCAPE_NONE,
                      buffer);
}

std::string text_of(plexa_vector_char_t *buffer) {
  return std::string(plexa_vector_char_table(buffer),
                     static_cast<size_t>(plexa_vector_char_size(buffer)));
}

// Owns one prepared statement for a scope. A failed prepare leaves stmt null, so users test it
// first; finalizing null does nothing. Each statement ends before the connection closes, as
// sqlite3_close refuses while any is open.
struct Statement {
  Statement(sqlite3 *db, const char *sql) { sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
  ~Statement() { sqlite3_finalize(stmt); }
  sqlite3_stmt *stmt = nullptr;
};

} // namespace

std::unique_ptr<PlexaSearchIndex> PlexaSearchIndex::create() {
  std::unique_ptr<PlexaSearchIndex> index(new PlexaSearchIndex);
  // SQLite can hand back a handle even when opening fails; index already holds it, so its
  // destructor closes it on the early return.
  if (sqlite3_open_v2(":memory:", &index->m_db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK)
    return nullptr;
  if (!index->exec("CREATE VIRTUAL TABLE title_index USING fts5(body)"))
    return nullptr;
  return index;
}

PlexaSearchIndex::~PlexaSearchIndex() { sqlite3_close(m_db); }

bool PlexaSearchIndex::exec(const char *sql) {
  return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool PlexaSearchIndex::add(int64_t rowid, const std::string &body) {
  Statement s(m_db, "INSERT OR REPLACE INTO title_index(rowid, body) VALUES (?, ?)");
  if (!s.stmt)
    return false;
  sqlite3_bind_int64(s.stmt, 1, rowid);
  // The explicit length keeps text after an embedded NUL, and SQLITE_TRANSIENT makes SQLite take
  // its own copy.
  sqlite3_bind_text(s.stmt, 2, body.data(), static_cast<int>(body.size()), SQLITE_TRANSIENT);
  return sqlite3_step(s.stmt) == SQLITE_DONE;
}

std::vector<int64_t> PlexaSearchIndex::match(const std::string &query) const {
  std::vector<int64_t> rows;
  Statement s(m_db, "SELECT rowid FROM title_index WHERE title_index MATCH ? ORDER BY rowid");
  if (!s.stmt)
    return rows;
  sqlite3_bind_text(s.stmt, 1, query.data(), static_cast<int>(query.size()), SQLITE_TRANSIENT);
  // A malformed query fails at the first step, not at prepare, so the loop ends with no rows.
  while (sqlite3_step(s.stmt) == SQLITE_ROW)
    rows.push_back(sqlite3_column_int64(s.stmt, 0));
  return rows;
}

std::string PlexaSearchIndex::body(int64_t rowid) const {
  Statement s(m_db, "SELECT body FROM title_index WHERE rowid = ?");
  if (!s.stmt)
    return "";
  sqlite3_bind_int64(s.stmt, 1, rowid);
  if (sqlite3_step(s.stmt) != SQLITE_ROW)
    return "";
  // Fetch the text before its byte count, so that the count is for the UTF-8 form.
  const unsigned char *text = sqlite3_column_text(s.stmt, 0);
  return text ? std::string(reinterpret_cast<const char *>(text),
                            static_cast<size_t>(sqlite3_column_bytes(s.stmt, 0)))
              : std::string();
}

int64_t PlexaSearchIndex::rowCount() const {
  Statement s(m_db, "SELECT count(*) FROM title_index");
  if (!s.stmt || sqlite3_step(s.stmt) != SQLITE_ROW)
    return 0;
  return sqlite3_column_int64(s.stmt, 0);
}

plexa_node *PlexaSearchIndex::nodeForRow(const plexa_context *ctx, int64_t rowid) {
  if (!ctx || !ctx->node_pool || rowid < 1)
    return nullptr;
  const int64_t index = rowid - 1;
  // Checked in 64 bits before the cast to int, so a huge rowid cannot wrap onto a real record.
  // Rowid 5 gives index 4, which needs a count of at least 5.
  if (index >= plexa_cluster_count(ctx->node_pool, 0))
    return nullptr;
  return static_cast<plexa_node *>(plexa_cluster_is_live(ctx->node_pool, static_cast<int>(index)));
}

std::shared_ptr<PlexaSearchIndex> PlexaSearchIndex::compute(plexa_context *ctx,
                                                            const std::string &base_name) {
  std::unique_ptr<PlexaSearchIndex> index = create();
  plexa_vector_char_t *buffer = plexa_vector_char_new(256);
  if (!index || !buffer) {
    plexa_vector_char_delete(buffer);
    return nullptr;
  }
  bool ok = index->exec("BEGIN");
  if (ok && (ctx->graph_title || ctx->main_file)) {
    plexa_vector_char_clear(buffer);
    append_piece(buffer, ctx->graph_title, kGraphPieceLimit, true);
    append_piece(buffer, base_name.c_str(), kGraphPieceLimit, false);
    if (plexa_vector_char_size(buffer) > 0)
      ok = index->add(0, text_of(buffer));
  }
  const int count = ctx->node_pool ? plexa_cluster_count(ctx->node_pool, 0) : 0;
  for (int i = 0; ok && i < count; ++i) {
    auto *node = static_cast<plexa_node *>(plexa_cluster_is_live(ctx->node_pool, i));
    // Skipped slots still use up their index, so rowids may have gaps: with index 1 freed, indexes
    // 0 and 2 become rows 1 and 3.
    if (!node || !node->node_attributes)
      continue;
    const plexa_node_attrib *a = node->node_attributes;
    plexa_vector_char_clear(buffer);
    append_piece(buffer, a->label, kLabelLimit, true);
    for (const char *info : a->info)
      append_piece(buffer, info, kInfoLimit, true);
    // Compares pointers, not text: a title sharing the label's string is not indexed twice.
    if (a->title != a->label)
      append_piece(buffer, a->title, kTitleLimit, true);
    if (plexa_vector_char_size(buffer) > 0)
      ok = index->add(i + 1, text_of(buffer));
  }
  // exec stands before && ok so that ROLLBACK runs after a failure; the other order would skip it.
  ok = index->exec(ok ? "COMMIT" : "ROLLBACK") && ok;
  plexa_vector_char_delete(buffer);
  if (!ok)
    return nullptr;
  return std::shared_ptr<PlexaSearchIndex>(index.release());
}
