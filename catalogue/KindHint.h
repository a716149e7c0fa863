// FindKindHint: what a kind is, in a few words, where its title alone does
// not say. Kept apart from the rows: only the places that offer kinds by
// title (the editor's toolbox) read it.
#pragma once

// Null for the kinds whose titles say enough. Shown beside the title (three
// titles that start "VST" name three different things).
const char* FindKindHint(int id);
