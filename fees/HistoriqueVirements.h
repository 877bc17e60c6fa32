#pragma once

#include "fees/ReservationsBancaires.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>

class TDatabase;
class TExtrait;
class TExtraits;

// Who the payments of one school year link each bank line to: one select per
// payment table, so that the history never asks line by line.
struct TLienExtrait
{
    int EleveId = 0;
    int PersonnelId = 0;
    int Module = 0; // 1 fees, 2 meals, 3 childcare: the later table wins
    bool Lie() const { return EleveId > 0 || PersonnelId > 0; }
};

class TLiensExtraits
{
public:
    // The childcare table is read only with the childcare module on.
    TLiensExtraits(int anneeScolaire, bool avecGarderie, TDatabase *db = nullptr);
    TLienExtrait Lien(int extraitId) const { return m_liens.value(extraitId); }

private:
    QHash<int, TLienExtrait> m_liens;
};

// "Frais scolaire", "Repas", "Garderie"; empty for 0.
QString LibelleModuleExtrait(int module);

// Group codes of the roots: 0 unknown, -1 hidden, -2 previous year, months
// 1-12 and 13-16 (August to November of Y + 1).
constexpr int kGroupeInconnus = 0;
constexpr int kGroupeCaches = -1;
constexpr int kGroupeAnneePrecedente = -2;

struct TRacineHistorique
{
    QString Texte;
    int Groupe = 0;
};

// The roots in their order; a month root only when `moisOccupe(code)`.
QList<TRacineHistorique> RacinesHistorique(int inconnus, int caches, int lignesAnneePrecedente,
                                           const std::function<bool(int)> &moisOccupe);

struct TLigneHistoriqueVirement
{
    TExtrait *Ligne = nullptr;
    TEtatMouvement Etat = TEtatMouvement::Inconnu;
    int EleveId = 0;
    int PersonnelId = 0;
    int Module = 0;
};

// The rows of one root. `precedentes` are the previous-year range lines and
// `liensPrecedents` Y - 1's links (both may be null).
QList<TLigneHistoriqueVirement> LignesGroupeHistorique(int groupe, const TExtraits &annee,
                                               const TLiensExtraits &liens, const TExtraits *precedentes,
                                               const TLiensExtraits *liensPrecedents);
