// The run's record of each place of the destination, made once the
// decisions are made, and the comparison of what stands at a place with the
// copies the run knows: the identity as a shortcut, the content's MD5 where
// it differs.
#include "installer/update/places.h"

#include "installer/update/folders.h"
#include "installer/update/manifest.h"

void places_build(install_state& in) {
  in.places.clear();
  in.place_index.clear();
  in.line_place.assign(in.sim_info.size(), -1);
  for (size_t i = 0; i < in.sim_info.size(); ++i) {
    const file_version_struct& e = in.sim_info[i].back();
    std::string rel;
    if (!dest_rel(in, local_path_of(in, e), &rel)) continue;
    const auto at = in.place_index.emplace(rel, static_cast<int>(in.places.size()));
    if (at.second) {
      in.places.emplace_back();
      in.places.back().rel = rel;
    }
    in.line_place[i] = at.first->second;
    place_record& p = in.places[at.first->second];
    // Every line of a place hashed the same copy; the first that found one
    // tells what it was.
    const file_identity examined = i < in.examined.size() ? in.examined[i] : kNothingThere;
    if (p.seen.id == kNothingThere && examined != kNothingThere && e.sig_have != "NONE")
      p.seen = {examined, e.sig_have};
    const int last = static_cast<int>(in.sim_info[i].size()) - 1;
    if (e.sig_want == "GONE" || !want_this_f(in, static_cast<int>(i), last, e.type)) continue;
    if (p.line < 0) {
      p.line = static_cast<int>(i);
      p.want = e.sig_want;
    } else if (p.want != e.sig_want) {
      p.clash = true;
    }
    if (e.same && !e.want_download) p.wanted = true;
  }
  for (size_t i = 0; i < in.sim_info.size(); ++i) {
    if (in.line_place[i] < 0) continue;
    place_record& p = in.places[in.line_place[i]];
    if (!p.seen.md5.empty() && !p.seen_ours)
      p.seen_ours = has_signature(in.sim_info[i], p.seen.md5);
  }
}

place_record* place_of_line(install_state& in, int line) {
  if (line < 0 || static_cast<size_t>(line) >= in.line_place.size()) return nullptr;
  const int p = in.line_place[line];
  return p < 0 ? nullptr : &in.places[p];
}

const place_record* place_at(const install_state& in, const std::string& rel) {
  const auto it = in.place_index.find(rel);
  return it == in.place_index.end() ? nullptr : &in.places[it->second];
}

bool place_holds(const install_state& in, const std::string& rel, file_identity id,
                 std::initializer_list<const place_copy*> copies, place_copy* found) {
  if (found) *found = {id, ""};
  if (id == kNothingThere) return false;
  for (const place_copy* c : copies)
    if (c && c->id == id) return true;
  const dest_reach reach = reach_of(in, rel);
  std::string md5;
  file_identity hashed = kNothingThere;
  if (!installed_md5(reach.root + reach.rel, &md5, reach.root, nullptr, &hashed)) return false;
  // What was hashed is what stands now, should it have changed since the
  // caller looked.
  if (found) *found = {hashed, md5};
  for (const place_copy* c : copies)
    if (c && !c->md5.empty() && c->md5 == md5) return true;
  return false;
}
