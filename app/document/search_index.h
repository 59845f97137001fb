// A document's full-text index of titles, labels and information texts: the
// "title index", an in-memory SQLite FTS5 table with one column, body, and
// the default unicode61 tokenizer.
//
// Rows are named by rowid: 0 is the graph as a whole (its title and file
// base name), i + 1 the node record at running index i of the context's
// node_pool (resolve it with plexa_cluster_is_live, range-checked). The
// worker builds the index on its thread after the first good layout and
// hands it to the document as shared ownership; from then on only the main
// thread uses it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct plexa_context;
struct sqlite3;

class PlexaSearchIndex {
public:
  // Builds the index of the context's graph; base_name is the file's base
  // name as basenameForContext gives it. nullptr when the index cannot be
  // made or a row cannot be added.
  static std::shared_ptr<PlexaSearchIndex> compute(plexa_context *ctx, const std::string &base_name);

  // An empty index (nullptr when SQLite cannot open one).
  static std::unique_ptr<PlexaSearchIndex> create();
  ~PlexaSearchIndex();
  PlexaSearchIndex(const PlexaSearchIndex &) = delete;
  PlexaSearchIndex &operator=(const PlexaSearchIndex &) = delete;

  static constexpr const char *name = "title index";

  // Adds or replaces one row.
  bool add(int64_t rowid, const std::string &body);
  // The rows that an FTS5 query matches, in rowid order. The query is bound
  // as a parameter, never spliced into SQL; a query FTS5 cannot parse
  // answers no rows.
  std::vector<int64_t> match(const std::string &query) const;
  // The text of a row ("" when there is none).
  std::string body(int64_t rowid) const;
  int64_t rowCount() const;

  // The node record a rowid names, or NULL (row 0, out of range, freed).
  static struct plexa_node *nodeForRow(const plexa_context *ctx, int64_t rowid);

private:
  PlexaSearchIndex() = default;
  bool exec(const char *sql);
  sqlite3 *m_db = nullptr;
};
