// The keyword table: a perfect hash over the 330 folded GDL keywords.
//
// The hash is the length plus one association value for each of these bytes:
// the first, the last, and where the word is long enough the 2nd, 3rd, 7th,
// 8th, 9th and 20th (a byte at two of these places counts twice). The values
// below give every keyword its own slot in 2 .. 1518; the slots are filled at
// compile time and a collision stops the build.
#include "gdl/keywords.h"

#include <array>
#include <cstring>

#include "gdl/grammar.hpp"

namespace {

// One spelling and the token it stands for, used only while the slot table is computed. The order
// of the entries has no effect on lookup, since each goes to the slot its hash names; several
// spellings may share a token, but a spelling may appear once.
struct keyword_source {
  const char *text;
  int token;
};

// Keywords whose token is not T_ and the keyword in upper case are the other
// spellings of one notion ("gray" -> T_GREY) and the short forms of the
// decoration commands ("m" -> T_MOVETO).
constexpr keyword_source kKeywords[] = {
    {"alignleft", T_LEFT},
    {"alignright", T_RIGHT},
    {"amax", T_AMAX},
    {"anchor", T_ANCHOR},
    {"animmax", T_AMAX},
    {"aquamarine", T_AQUAMARINE},
    {"around", T_AROUND},
    {"arrowcolor", T_ARROWCOLOR},
    {"arrowmode", T_ARROWMODE},
    {"arrowsize", T_ARROWSIZE},
    {"arrowstyle", T_ARROWSTYLE},
    {"attraction", T_ATTRACTION},
    {"backarrowcolor", T_BARROWCOLOR},
    {"backarrowsize", T_BARROWSIZE},
    {"backarrowstyle", T_BARROWSTYLE},
    {"backedge", T_BACKEDGE},
    {"bary", T_BARY},
    {"barycenter", T_BARYCENTER},
    {"barymedian", T_BARYMEDIAN},
    {"bentnearedge", T_BENTNEAREDGE},
    {"black", T_BLACK},
    {"blue", T_BLUE},
    {"bmax", T_BMAX},
    {"border", T_BORDER},
    {"bordercolor", T_BORDERCOLOR},
    {"borderstyle", T_BORDERSTYLE},
    {"borderwidth", T_BORDERWIDTH},
    {"bottom", T_BOTTOM},
    {"bottomtotop", T_BOTTOM_TO_TOP},
    {"box", T_BOX},
    {"boxed", T_BOXED},
    {"cedges", T_CEDGES},
    {"center", T_CENTER},
    {"centerededges", T_CEDGES},
    {"centerleft", T_CENTER_LEFT},
    {"cfish", T_CFISH},
    {"circle", T_CIRCLE},
    {"circular", T_CIRCULAR},
    {"class", T_CLASS},
    {"classname", T_CLASSNAME},
    {"cliprect", T_CLIPRECT},
    {"closeandstrokepath", T_CLOSESTROKEPATH},
    {"closestrokepath", T_CLOSESTROKEPATH},
    {"clustered", T_CLUSTERED},
    {"cmax", T_CMAX},
    {"cmin", T_CMIN},
    {"color", T_COLOR},
    {"colorentry", T_COLORENTRY},
    {"continuous", T_CONTINUOUS},
    {"cr", T_CLIPRECT},
    {"crossing", T_CROSSING},
    {"crossinganchoroptimization", T_CROSSING_ANCHOR_OPT},
    {"crossingoptimization", T_CROSSING_OPT},
    {"crossingphase", T_CROSSING_P},
    {"crossingweight", T_CROSSING_WEIGHT},
    {"csp", T_CLOSESTROKEPATH},
    {"cyan", T_CYAN},
    {"darkblue", T_DARKBLUE},
    {"darkcyan", T_DARKCYAN},
    {"darkgray", T_DARKGREY},
    {"darkgreen", T_DARKGREEN},
    {"darkgrey", T_DARKGREY},
    {"darkmagenta", T_DARKMAGENTA},
    {"darkred", T_DARKRED},
    {"darkyellow", T_DARKYELLOW},
    {"dashdot", T_DASHDOT},
    {"dashed", T_DASHED},
    {"dcfish", T_DCFISH},
    {"decoration", T_DECO},
    {"depthfirstsearch", T_DFS},
    {"dfs", T_DFS},
    {"directionalsmanhattanedges", T_D_SMANHATTAN},
    {"directionalsmanhattenedges", T_D_SMANHATTAN},
    {"dirtyedgelabels", T_DIRTY_EDGE_LABELS},
    {"displayedgelabels", T_DISPLAY_EDGE_LABELS},
    {"dotted", T_DOTTED},
    {"double", T_DOUBLE},
    {"dpfish", T_DPFISH},
    {"edge", T_EDGE},
    {"edges", T_EDGES},
    {"ellipse", T_ELLIPSE},
    {"energetic", T_ENERGETIC},
    {"equalydist", T_EQUALYDIST},
    {"exclusive", T_EXCLUSIVE},
    {"fastcrossingphase", T_FASTCROSSING_P},
    {"fasticons", T_FASTICONS},
    {"fc", T_SETFILLCOLOR},
    {"fcfish", T_FCFISH},
    {"fdmax", T_FDMAX},
    {"fillandstrokepath", T_FILLSTROKEPATH},
    {"fillandstrokerect", T_FILLSTROKERECT},
    {"fillpath", T_FILLPATH},
    {"fillrect", T_FILLRECT},
    {"fillstrokepath", T_FILLSTROKEPATH},
    {"fillstrokerect", T_FILLSTROKERECT},
    {"finetuning", T_FINETUNING},
    {"fixed", T_FIXED},
    {"focus", T_FOCUS},
    {"folded", T_FOLDED},
    {"foldedge", T_FOLDEDGE},
    {"folding", T_FOLDING},
    {"foldnode", T_FOLDNODE},
    {"fontname", T_FONTNAME},
    {"forcedir", T_FORCEDIR},
    {"fp", T_FILLPATH},
    {"fpfish", T_FPFISH},
    {"fr", T_FILLRECT},
    {"free", T_FREE},
    {"fsp", T_FILLSTROKEPATH},
    {"fsr", T_FILLSTROKERECT},
    {"fstraightphase", T_FSTRAIGHTPHASE},
    {"gold", T_GOLD},
    {"graph", T_GRAPH},
    {"graphdecoration", T_GRAPH_DECO},
    {"gravity", T_GRAVITY},
    {"gray", T_GREY},
    {"green", T_GREEN},
    {"grey", T_GREY},
    {"height", T_HEIGHT},
    {"hexagon", T_HEXAGON},
    {"hidden", T_HIDDEN},
    {"hidesingles", T_HIDESINGLES},
    {"horder", T_HORDER},
    {"horizontalorder", T_HORDER},
    {"href", T_HREF},
    {"hreftarget", T_HREFTARGET},
    {"iconcolors", T_ICONCOLORS},
    {"iconfile", T_ICONFILE},
    {"iconheight", T_ICONHEIGHT},
    {"iconrect", T_ICONRECT},
    {"icons", T_ICONS},
    {"iconstyle", T_ICONSTYLE},
    {"iconwidth", T_ICONWIDTH},
    {"ignoresingles", T_HIDESINGLES},
    {"importance", T_IMPORTANCE},
    {"info", T_INFO},
    {"infoname", T_INFONAME},
    {"inportsharing", T_INPORTSHARING},
    {"interleave", T_INTERLEAVE},
    {"invisible", T_INVISIBLE},
    {"ir", T_ICONRECT},
    {"khaki", T_KHAKI},
    {"l", T_LINETO},
    {"label", T_LABEL},
    {"labelcolor", T_TEXTCOLOR},
    {"lateedgelabels", T_LATE_LABELS},
    {"layoutalgorithm", T_LAYOUTALGORITHM},
    {"layoutdownfactor", T_LAYOUTDOWNFACTOR},
    {"layoutnearfactor", T_LAYOUTNEARFACTOR},
    {"layoutsplinefactor", T_LAYOUTSPLINEFACTOR},
    {"layoutupfactor", T_LAYOUTUPFACTOR},
    {"leftanchor", T_LEFT_ANCHOR},
    {"leftbentnearedge", T_LBENTNEAREDGE},
    {"leftjustify", T_LEFT},
    {"leftnearedge", T_LNEAREDGE},
    {"lefttoright", T_LEFT_TO_RIGHT},
    {"level", T_LEVEL},
    {"lightblue", T_LIGHTBLUE},
    {"lightcyan", T_LIGHTCYAN},
    {"lightgray", T_LIGHTGREY},
    {"lightgreen", T_LIGHTGREEN},
    {"lightgrey", T_LIGHTGREY},
    {"lightmagenta", T_LIGHTMAGENTA},
    {"lightred", T_LIGHTRED},
    {"lightyellow", T_LIGHTYELLOW},
    {"lilac", T_LILAC},
    {"line", T_LINE},
    {"linearsegments", T_LINSEG},
    {"linestyle", T_LINESTYLE},
    {"lineto", T_LINETO},
    {"loc", T_LOC},
    {"lparallelogram", T_LPARALLELOGRAM},
    {"m", T_MOVETO},
    {"magenta", T_MAGENTA},
    {"magneticfield", T_MAGFIELD},
    {"magneticforce", T_MAGFORCE},
    {"manhattanedges", T_MANHATTAN},
    {"manhattanroundness", T_MANHATTAN_ROUNDNESS},
    {"manhattenedges", T_MANHATTAN},
    {"manhattenroundness", T_MANHATTAN_ROUNDNESS},
    {"margin", T_MARGIN},
    {"maxdegree", T_MAXDEGREE},
    {"maxdepth", T_MAXDEPTH},
    {"maxdepthslow", T_MAXDEPTHSLOW},
    {"maxindegree", T_MAXINDEGREE},
    {"maxlevel", T_MAXLEVEL},
    {"maxoutdegree", T_MAXOUTDEGREE},
    {"maxspect", T_MAXSPECT},
    {"median", T_MEDIAN},
    {"medianbary", T_MEDIANBARY},
    {"min", T_MIN},
    {"minbackward", T_MINBACK},
    {"mindegree", T_MINDEGREE},
    {"mindepth", T_MINDEPTH},
    {"mindepthslow", T_MINDEPTHSLOW},
    {"minimum", T_MIN},
    {"minindegree", T_MININDEGREE},
    {"minoutdegree", T_MINOUTDEGREE},
    {"mod", T_MOD},
    {"modulo", T_MOD},
    {"moveto", T_MOVETO},
    {"nearedge", T_NEAREDGE},
    {"nearedges", T_NEAREDGES},
    {"no", T_NO},
    {"node", T_NODE},
    {"nodealignment", T_NODE_ALIGN},
    {"nodes", T_NODES},
    {"none", T_NONE},
    {"nonearedges", T_NONEAREDGES},
    {"normal", T_NORMAL},
    {"onclick", T_ONCLICK},
    {"onmousedown", T_ONMOUSEDOWN},
    {"onmousemove", T_ONMOUSEMOVE},
    {"onmouseout", T_ONMOUSEOUT},
    {"onmouseover", T_ONMOUSEOVER},
    {"onmouseup", T_ONMOUSEUP},
    {"orange", T_ORANGE},
    {"orchid", T_ORCHID},
    {"orientation", T_ORIENTATION},
    {"orthogonal", T_ORTHOGONAL},
    {"outportsharing", T_OUTPORTSHARING},
    {"overlapping", T_OVERLAPPING},
    {"pfish", T_PFISH},
    {"pink", T_PINK},
    {"planar", T_PLANAR},
    {"pmax", T_PMAX},
    {"pmin", T_PMIN},
    {"polar", T_POLAR},
    {"polcircular", T_POLCIRCULAR},
    {"portsharing", T_PORTSHARING},
    {"priority", T_PRIORITY},
    {"priorityphase", T_PRIORITYPHASE},
    {"purple", T_PURPLE},
    {"randomfactor", T_RANDFACTOR},
    {"randomimpulse", T_RANDIMPULSE},
    {"randomrounds", T_RANDROUNDS},
    {"range", T_RANGE},
    {"rbox", T_RBOX},
    {"red", T_RED},
    {"region", T_REGION},
    {"repulsion", T_REPULSION},
    {"rhomb", T_RHOMB},
    {"rhomboid", T_RHOMB},
    {"rightanchor", T_RIGHT_ANCHOR},
    {"rightbentnearedge", T_RBENTNEAREDGE},
    {"rightjustify", T_RIGHT},
    {"rightnearedge", T_RNEAREDGE},
    {"righttoleft", T_RIGHT_TO_LEFT},
    {"rmax", T_RMAX},
    {"rmin", T_RMIN},
    {"rotate", T_ROTATE},
    {"roundness", T_ROUNDNESS},
    {"rparallelogram", T_RPARALLELOGRAM},
    {"sc", T_SETSTROKECOLOR},
    {"scaling", T_SCALING},
    {"setfillcolor", T_SETFILLCOLOR},
    {"setstrokecolor", T_SETSTROKECOLOR},
    {"setstrokestyle", T_SETSTROKESTYLE},
    {"setstrokewidth", T_SETSTROKEWIDTH},
    {"shape", T_SHAPE},
    {"shrink", T_SHRINK},
    {"smanhattanedges", T_SMANHATTAN},
    {"smanhattenedges", T_SMANHATTAN},
    {"smax", T_SMAX},
    {"solid", T_SOLID},
    {"source", T_SOURCENAME},
    {"sourcename", T_SOURCENAME},
    {"sp", T_STROKEPATH},
    {"splinefactor", T_LAYOUTSPLINEFACTOR},
    {"splines", T_SPLINES},
    {"spreadlevel", T_SPREADLEVEL},
    {"sr", T_STROKERECT},
    {"ss", T_SETSTROKESTYLE},
    {"state", T_STATUS},
    {"status", T_STATUS},
    {"straightphase", T_STRAIGHTPHASE},
    {"stretch", T_STRETCH},
    {"strokepath", T_STROKEPATH},
    {"strokerect", T_STROKERECT},
    {"subgraphlabel", T_SUBGRAPHLABEL},
    {"subgraphlabels", T_SUBGRAPHLABEL},
    {"summarizeedges", T_SUMMARIZE},
    {"sw", T_SETSTROKEWIDTH},
    {"tabstops", T_TABSTOPS},
    {"target", T_TARGETNAME},
    {"targetname", T_TARGETNAME},
    {"tempfactor", T_TEMPFACTOR},
    {"tempmax", T_TEMPMAX},
    {"tempmin", T_TEMPMIN},
    {"tempscheme", T_TEMPSCHEME},
    {"temptreshold", T_TEMPTRESHOLD},
    {"textcolor", T_TEXTCOLOR},
    {"textmode", T_TEXTMODE},
    {"thickness", T_THICKNESS},
    {"title", T_TITLE},
    {"top", T_TOP},
    {"topsort", T_TOPSORT},
    {"toptobottom", T_TOP_TO_BOTTOM},
    {"trapeze", T_TRAPEZE},
    {"trapezoid", T_TRAPEZE},
    {"tree", T_TREE},
    {"treefactor", T_TREEFACTOR},
    {"triangle", T_TRIANGLE},
    {"triple", T_TRIPLE},
    {"turquoise", T_TURQUOISE},
    {"unfolded", T_UNFOLDED},
    {"uptrapeze", T_UPTRAPEZE},
    {"uptrapezoid", T_UPTRAPEZE},
    {"useractioncmd", T_USERACTIONCMD},
    {"useractionname", T_USERACTIONNAME},
    {"verticalorder", T_LEVEL},
    {"view", T_VIEW},
    {"white", T_WHITE},
    {"width", T_WIDTH},
    {"wrapped", T_WRAPPED},
    {"x", T_X},
    {"xbase", T_XBASE},
    {"xlraster", T_XLRASTER},
    {"xlspace", T_XLSPACE},
    {"xmax", T_XMAX},
    {"xraster", T_XRASTER},
    {"xspace", T_XSPACE},
    {"y", T_Y},
    {"ybase", T_YBASE},
    {"yellow", T_YELLOW},
    {"yellowgreen", T_YELLOWGREEN},
    {"yes", T_YES},
    {"ymax", T_YMAX},
    {"yraster", T_YRASTER},
    {"yspace", T_YSPACE},
};

// Ties the list to the count the header announces, so adding or removing a keyword means changing
// GDL_KEYWORD_COUNT with it.
static_assert(sizeof(kKeywords) / sizeof(kKeywords[0]) == GDL_KEYWORD_COUNT);

// One more than the highest keyword slot, 1518, so a single such byte at a hashed place pushes the
// sum past every keyword. For "a-" the sum is 2 + 5 + 1519 + 1519 = 3045, the last byte counting
// again as the 2nd. Upper-case letters get this value too, so text must be folded before lookup.
constexpr int kNotALetter = 1519;

constexpr std::array<int, 256> make_association_values() {
  std::array<int, 256> v{};
  // Every byte value starts as a non-letter; the loop below then overwrites the entries of the 25
  // letters in use.
  for (int &x : v)
    x = kNotALetter;
  const char letters[] = "abcdefghiklmnopqrstuvwxyz"; // no 'j': it is in no keyword
  // Runs parallel to letters, one value for each letter in the same order, so k follows i directly
  // and takes 190. A change to one array needs the matching change in the other, and any new value
  // has to pass the slot check in keywords_fit.
  const int values[] = {5,  239, 90, 10, 0, 290, 155, 365, 80, 190, 130, 275, 5,
                        20, 265, 10, 10, 0, 35,  123, 45,  85, 465, 305, 0};
  for (int i = 0; letters[i] != '\0'; ++i)
    v[static_cast<unsigned char>(letters[i])] = values[i];
  return v;
}

constexpr std::array<int, 256> kAssociation = make_association_values();

// Needs a length of at least 1, because the first and last bytes are read unconditionally; each
// caller rules out shorter text beforehand. The same function places the keywords at compile time
// and finds them at run time, so the two cannot drift apart.
constexpr unsigned hash_of(const char *text, int length) {
  auto at = [&](int i) {
    // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed; as
    // unsigned values they stay within the 256 entries.
    return static_cast<unsigned>(kAssociation[static_cast<unsigned char>(text[i])]);
  };
  // For "red" this starts as 3 + 10 + 10 = 23; the loop adds 0 for the e and 10 for the d as 3rd
  // byte, giving slot 33. For "no" the o counts as last and as 2nd byte: 2 + 5 + 20 + 20 = 47.
  unsigned h = static_cast<unsigned>(length) + at(0) + at(length - 1);
  // 1-based positions 2, 3, 7, 8, 9 and 20.
  constexpr int positions[] = {1, 2, 6, 7, 8, 19};
  // The length test keeps each read inside the text, so no terminating NUL is needed. The 20th
  // byte separates the two longest spellings: "directionalsmanhattanedges" and
  // "directionalsmanhattenedges" agree at all the other hashed places and differ there in a and e,
  // which gives 236 and 231.
  for (int p : positions)
    if (length > p)
      h += at(p);
  return h;
}

// Counts by hand because strlen is not guaranteed to be usable in a constant expression, and both
// callers run at compile time.
constexpr int length_of(const char *s) {
  int n = 0;
  while (s[n] != '\0')
    ++n;
  return n;
}

// Proves at compile time what make_slots and the lookup take for granted: each keyword has a legal
// length, consists of lower-case letters and owns its slot. A keyword listed twice fails as well,
// since both copies hash to the same slot.
constexpr bool keywords_fit() {
  std::array<bool, GDL_KEYWORD_SLOTS> used{};
  for (const keyword_source &k : kKeywords) {
    const int n = length_of(k.text);
    // Checked before hash_of is called, which would read outside an empty text.
    if (n < 1 || n > GDL_KEYWORD_MAX_LENGTH)
      return false;
    // A j passes this test, but at a hashed place its association value of 1519 makes the slot
    // test below fail.
    for (int i = 0; i < n; ++i)
      if (k.text[i] < 'a' || k.text[i] > 'z')
        return false;
    const unsigned h = hash_of(k.text, n);
    // The order of the tests matters: used[h] may be read only once h is known to be below the
    // slot count. Slot 2 is the lowest in use, taken by "ss" with 2 + 0 + 0 + 0.
    if (h < 2 || h >= GDL_KEYWORD_SLOTS || used[h])
      return false;
    used[h] = true;
  }
  return true;
}
static_assert(keywords_fit(), "keywords must be a to z, 1 to 26 long, and hash to distinct slots");

// Writes each keyword without looking whether its slot is taken; the assertion above is what rules
// out one entry silently replacing another.
constexpr gdl_keyword_slots make_slots() {
  // Value-initialised, so a slot that no keyword claims keeps a null text, which the lookup reads
  // as empty.
  gdl_keyword_slots table{};
  for (const keyword_source &k : kKeywords) {
    const int n = length_of(k.text);
    // The length is stored with the text so that a lookup can compare sizes first and needs no
    // strlen. The text pointer refers to the string literal in kKeywords, which lives as long as
    // the program.
    table.slot[hash_of(k.text, n)] = gdl_keyword{k.text, n, k.token};
  }
  return table;
}

} // namespace

// Computed by the compiler and constant from then on, so it needs no start-up code and concurrent
// lookups need no lock.
constexpr gdl_keyword_slots gdl_keyword_table = make_slots();

unsigned gdl_keyword_hash(const char *text, int length) {
  // Guards hash_of against empty text and answers with a number that is no keyword's slot. Longer
  // text than any keyword is still hashed here; only the lookup limits the length.
  if (length < 1)
    return kNotALetter;
  return hash_of(text, length);
}

const gdl_keyword *gdl_keyword_lookup(const char *text, int length) {
  // Turns away what cannot be a keyword before any byte is read. Text of unsuitable length or a
  // null pointer is a plain miss, not an error.
  if (text == nullptr || length < 1 || length > GDL_KEYWORD_MAX_LENGTH)
    return nullptr;
  const unsigned h = hash_of(text, length);
  // Both bounds can be hit by ordinary input: "e" hashes to 1 + 0 + 0 = 1, and "Red" exceeds the
  // table because of its capital letter. The upper test also keeps the index inside the slot
  // array.
  if (h < 2 || h >= GDL_KEYWORD_SLOTS)
    return nullptr;
  const gdl_keyword &entry = gdl_keyword_table.slot[h];
  // The hash sees only a few bytes, so a hit must be confirmed in full: "rsd" also sums to 33, the
  // slot of "red", and is refused by memcmp. The null test comes first because empty slots have no
  // text to read, and equal lengths keep memcmp inside both texts. For a one-letter keyword such
  // as "x" it compares zero bytes.
  if (entry.text == nullptr || entry.length != length || entry.text[0] != text[0] ||
      memcmp(entry.text + 1, text + 1, static_cast<size_t>(length - 1)) != 0)
    return nullptr;
  // Points into the constant table, so the result stays valid for the whole run and is not to be
  // freed.
  return &entry;
}
