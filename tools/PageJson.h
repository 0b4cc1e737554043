// The page view as JSON, for `krx page --json` and other tools that print a page:
//   {"forms": [{"form": 11, "title": "...", "depth": 0, "reachable": true, "parent": null,
//               "items": [{"kind": "link", "question": 1, "prompt": "Accept",
//                          "state": "shown", "read_only": false, "target": 12,
//                          "conditions": []}, ...]}, ...],
//    "errors": []}
// Questions with storage add "value" and "value_text" (and "option": true when the value is
// one of a one-of's options), a one-of its "options" ({"value", "text"} in display order), a
// numeric its "minimum", "maximum" and "display" ("dec" or "hex", as the browser shows and
// takes the value); every item lists in "enclosing" all conditions around it, holding or not,
// described as in "conditions"; "parent" is the index of the form whose link leads here.
#pragma once

#include <nlohmann/json.hpp>

#include "pagereaders/PageView.h"

nlohmann::json PageViewJson(const hostifr::PAGE_VIEW &Page);
