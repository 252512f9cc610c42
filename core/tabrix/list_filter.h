#pragma once

// The hook through which a filter expression decides which records a filtered view shows.
// The filter language's evaluator bound to a list implements tTabrixRecordFilter and is
// created by a tTabrixFilterFactory, either the list's own or the process-wide default.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace velmora::tabrix {

class tTabrixListBase;
class tTabrixObjectBase;

class tTabrixRecordFilter {
 public:
  virtual ~tTabrixRecordFilter() = default;
  // True when the record belongs in the view. May raise (a value that does not convert).
  virtual bool Evaluate(const tTabrixObjectBase& o) = 0;
  // out[k] = whether records[k] belongs in the view (false for nullptr), for k < n; records
  // in order, as Evaluate one by one would take them.
  virtual void EvaluateMany(const tTabrixObjectBase* const* records, std::size_t n, char* out) {
    for (std::size_t k = 0; k < n; ++k) out[k] = records[k] && Evaluate(*records[k]);
  }
};

// Parses `expression` against the fields of `list` (borrowed for the filter's lifetime) and
// returns the bound filter; raises the parse errors with their texts.
using tTabrixFilterFactory =
    std::function<std::unique_ptr<tTabrixRecordFilter>(tTabrixListBase& list, const std::string& expression)>;

// The default factory for every list without its own: the filter language's list evaluator
// (FilterLanguageFactory) until replaced; an empty factory restores it. Not synchronised:
// set it at start-up.
void SetDefaultTabrixFilterFactory(tTabrixFilterFactory f);
const tTabrixFilterFactory& DefaultTabrixFilterFactory();

}  // namespace velmora::tabrix
