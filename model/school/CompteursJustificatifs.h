#pragma once

#include <QVariant>

class TDatabase;

// The three owners of the justification numbers (setting CPT_ABSENC).
enum class TCompteurJustificatif { Utilisateur = 1, Global = 2, Eleve = 3 };

// The next value of the owner's counter (the user's code, the counter's name
// or the pupil's identifier), drawn by one update-and-read in a transaction
// of `db` (the caller's when one is open): two workstations drawing at once
// get two values, one after the other. A NULL counter counts as 0. Returns
// 0 when the owner has no row (nothing written); raises EDatabaseError after
// rolling its own transaction back.
int TireCompteurJustificatif(TDatabase &db, TCompteurJustificatif compteur, const QVariant &proprietaire);
