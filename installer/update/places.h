// The run's record of each place of the destination (install.h's
// place_record), and the one comparison every step that replaces, removes or
// checks what stands at a place goes through.
#pragma once

#include <initializer_list>
#include <string>

#include "installer/update/install.h"

// Makes the records from the manifest's lines and what the examination saw,
// once the decisions are made: for each place the first line of this
// platform that wants it (lines of it that want other bytes make a clash),
// and, as wanted, a place whose copy is already the one it wants.
void places_build(install_state& in);

// The record of a line's place, or of the place rel; null when there is none.
place_record* place_of_line(install_state& in, int line);
const place_record* place_at(const install_state& in, const std::string& rel);

// Whether what stands at rel, whose identity the caller took as id, is one
// of the copies: one whose identity it has, else one whose MD5 it has (the
// MD5 of what stands taken then). *found (when given) gets what stands: its
// identity, and its MD5 once taken. Nothing standing, or nothing readable,
// is none of them.
bool place_holds(const install_state& in, const std::string& rel, file_identity id,
                 std::initializer_list<const place_copy*> copies, place_copy* found = nullptr);
