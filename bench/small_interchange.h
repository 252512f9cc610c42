#pragma once

// The small interchanges of the folder benchmarks: ORDERS and INVOIC of D.96A and D.01B by
// turns, each one message with header, parties and line items until about bytes are reached.

#include <cstddef>
#include <string>

namespace velmora::bench {

inline std::string SmallInterchange(int n, std::size_t bytes = 5000) {
  const bool invoice = n % 2 == 1;
  const char* release = (n / 2) % 2 ? "01B" : "96A";
  const std::string ref = std::to_string(100000 + n);
  std::string m = std::string("UNH+1+") + (invoice ? "INVOIC" : "ORDERS") + ":D:" + release + ":UN'";
  m += std::string("BGM+") + (invoice ? "380" : "220") + "+" + ref + "+9'DTM+137:20241" + std::to_string(n % 10) +
       "01:102'";
  m += "NAD+BY+4000000000001::9++Buyer GmbH+Street 1+City++1000" + std::to_string(n % 7) + "+DE'";
  m += "NAD+SU+4000000000002::9++Supplier AG+Road 2+Town++20000+DE'";
  int segments = 5;
  for (int line = 1; m.size() + 300 < bytes; ++line) {
    m += "LIN+" + std::to_string(line) + "++40000000" + std::to_string(10000 + line) + ":EN'";
    m += "PIA+1+ART-" + std::to_string(line * 7 + n % 13) + ":SA'";
    m += "IMD+F++:::Article " + std::to_string(line) + " description text'";
    m += "QTY+" + std::string(invoice ? "47" : "21") + ":" + std::to_string(line * 3 + n % 5) + ":PCE'";
    m += "PRI+AAA:" + std::to_string(line % 9 + 1) + ".50'";
    segments += 5;
  }
  m += "UNS+S'";
  segments += 2;
  m += "UNT+" + std::to_string(segments) + "+1'";
  return "UNA:+.? 'UNB+UNOC:3+SENDER+RECEIVER+241201:1200+" + ref + "'" + m + "UNZ+1+" + ref + "'";
}

}  // namespace velmora::bench
