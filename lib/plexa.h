// The layout library's public interface, for the application and tools:
// start-up and loading, contexts and their records, layout, fold requests,
// label text, label size, stroke font and font names, node outline geometry,
// and the containers, formatter, Unicode text and fractions they use. The
// program supplies the five services of gdl/services.h.
//
// The reader's, graph building's and the layout phases' own headers are
// internal and not included here.
#pragma once

#include "vakta/vakta.h"
#include "vakta/vector.h"
#include "vakta/map.h"
#include "vakta/pool.h"
#include "vakta/format.h"
#include "vakta/unicode.h"
#include "vakta/random.h"

#include "gdl/records.h"
#include "gdl/containers.h"
#include "gdl/context.h"
#include "gdl/services.h"
#include "gdl/entry.h"
#include "gdl/label_text.h"
#include "gdl/label_size.h"
#include "gdl/stroke_font.h"
#include "gdl/font_names.h"
#include "gdl/node_shape.h"
#include "gdl/node_size.h"

#include "init/init.h"
#include "init/version.h"

#include "layout/driver.h"
#include "layout/fold_requests.h"

#include "query/arrowheads.h"
#include "query/edge_walk.h"
#include "query/node_hit.h"
#include "query/fuzzy_score.h"
#include "query/edge_data.h"
#include "query/edge_geometry.h"
#include "query/edge_pick.h"
#include "query/transition_path.h"
#include "query/text_pick.h"
