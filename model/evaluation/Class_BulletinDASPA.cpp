/*
 * Reads, plans and saves the DASPA card of a pupil, matching columns to card members through three
 * tables that the position lookup, the row reader and the row writer walk alike. A card comes in
 * by one of two ways: a statement for a single pupil on first demand, or a grouped read that
 * serves up to 256 pupils and is shared between their lists. Both ways end in the pupil's cache
 * slot, where the periods of the current school year are placed, which may itself save the card. A
 * list filled from a grouped read keeps hold of that read until its first save, which reopens its
 * own query on the rows already fetched.
 */
#include "model/evaluation/Class_BulletinDASPA.h"

#include "core/FieldFlags.h"
#include "core/GlobalRecords.h"
#include "core/SaveTransaction.h"
#include "core/SqlValues.h"
#include "model/evaluation/Class_CompetencesEleve.h"
#include "model/evaluation/LongueurTexte.h"
#include "model/student/Class_Eleve.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>
#include <utility>

namespace {
QString DaspaCol(const char *name)
{
    return QString::fromLatin1(name);
}

// Texts need a length beside the name and the member, which is why they have a type of their own
// while integers and dates share TMemberColumn.
struct TTexteDaspa
{
    const char *name;
    QString TDetailDASPA::*member;
    int longueur;
};

// An entry's index is also its index in TColonnes::Textes, so the order is free but reader and
// lookup must walk the same table. An entry added here is read, cut and written with no other
// change, provided BULLETIN_DASPA has a column of that name.
const TTexteDaspa kDaspaTextes[] = {
    {"DERNIERE_CLASSE_PAYS", &TDetailDASPA::DERNIERE_CLASSE_PAYS, TDetailDASPA::kLongueurTexte},
    {"LANGUE1", &TDetailDASPA::LANGUE1, TDetailDASPA::kLongueurTexte},
    {"LANGUE1_COMMENTAIRE", &TDetailDASPA::LANGUE1_COMMENTAIRE, TDetailDASPA::kLongueurTexte},
    {"LANGUE_SCOLAR", &TDetailDASPA::LANGUE_SCOLAR, TDetailDASPA::kLongueurTexte},
    {"LANGUE_SCOLAR_COMMENTAIRE", &TDetailDASPA::LANGUE_SCOLAR_COMMENTAIRE, TDetailDASPA::kLongueurTexte},
    {"LANGUE_AUTRE", &TDetailDASPA::LANGUE_AUTRE, TDetailDASPA::kLongueurTexte},
    {"LANGUE_AUTRE_COMMENTAIRE", &TDetailDASPA::LANGUE_AUTRE_COMMENTAIRE, TDetailDASPA::kLongueurTexte},
    {"HABILETE_MATH_NOMBRE", &TDetailDASPA::HABILETE_MATH_NOMBRE, TDetailDASPA::kLongueurTexte},
    {"HABILETE_MATH_SOLIDE", &TDetailDASPA::HABILETE_MATH_SOLIDE, TDetailDASPA::kLongueurTexte},
    {"HABILETE_MATH_TRAIT_DONNEES", &TDetailDASPA::HABILETE_MATH_TRAIT_DONNEES, TDetailDASPA::kLongueurTexte},
    {"HABILETE_MATH_GRANDEUR", &TDetailDASPA::HABILETE_MATH_GRANDEUR, TDetailDASPA::kLongueurTexte},
    {"NIVEAU_ETUDE_ATTRIBUE", &TDetailDASPA::NIVEAU_ETUDE_ATTRIBUE, TDetailDASPA::kLongueurTexte},
    {"AVIS_CONSEIL_CLASSE", &TDetailDASPA::AVIS_CONSEIL_CLASSE, TDetailDASPA::kLongueurAvisConseil},
    {"REUSSITE_EPREUVE", &TDetailDASPA::REUSSITE_EPREUVE, TDetailDASPA::kLongueurTexte},
};

// Written as they stand, 0 included: a level not given is stored as 0, not as NULL.
const TMemberColumn<TDetailDASPA, int> kDaspaEntiers[] = {
    {"FLG_SCOLARITE_ANTERIEURE", &TDetailDASPA::FLG_SCOLARITE_ANTERIEURE},
    {"NIVEAU_LECT_CARAC_NON_LATIN", &TDetailDASPA::NIVEAU_LECT_CARAC_NON_LATIN},
    {"NIVEAU_LECT_CARAC_LATIN", &TDetailDASPA::NIVEAU_LECT_CARAC_LATIN},
    {"NIVEAU_MAITRISE_GEST_GRAPH", &TDetailDASPA::NIVEAU_MAITRISE_GEST_GRAPH},
    {"NIVEAU_ECRIT_SCRIPT", &TDetailDASPA::NIVEAU_ECRIT_SCRIPT},
    {"NIVEAU_ECRIT_CURSIVE", &TDetailDASPA::NIVEAU_ECRIT_CURSIVE},
    {"NIVEAU_FRANCAIS_RECEPT_ORALE", &TDetailDASPA::NIVEAU_FRANCAIS_RECEPT_ORALE},
    {"NIVEAU_FRANCAIS_PRODUCT_ORALE", &TDetailDASPA::NIVEAU_FRANCAIS_PRODUCT_ORALE},
    {"NIVEAU_FRANCAIS_RECEPT_ECRIT", &TDetailDASPA::NIVEAU_FRANCAIS_RECEPT_ECRIT},
    {"NIVEAU_FRANCAIS_PRODUCT_ECRITE", &TDetailDASPA::NIVEAU_FRANCAIS_PRODUCT_ECRITE},
    {"NIVEAU_MATH_DENOMBRER", &TDetailDASPA::NIVEAU_MATH_DENOMBRER},
    {"NIVEAU_MATH_CALCULER", &TDetailDASPA::NIVEAU_MATH_CALCULER},
    {"DECISION_SORTIE", &TDetailDASPA::DECISION_SORTIE},
    {"NUM_PERIODE_DEPART", &TDetailDASPA::NUM_PERIODE_DEPART},
};

// Kept apart from the integers because a missing date has to pass through NULL in both directions.
const TMemberColumn<TDetailDASPA, TDateTime> kDaspaDates[] = {
    {"DATE_DIAGNOSTIC", &TDetailDASPA::DATE_DIAGNOSTIC},
    {"DATE_ENTREE_DASPA", &TDetailDASPA::DATE_ENTREE_DASPA},
    {"DATE_SORTIE_DASPA", &TDetailDASPA::DATE_SORTIE_DASPA},
};

// Members count from 0 and columns from 1: k = 0 gives P1_ANNEE, k = 5 gives P6_ANNEE.
QString DaspaColAnnee(int k)
{
    return QStringLiteral("P%1_ANNEE").arg(k + 1);
}

// Same shift as DaspaColAnnee: k = 2 gives P3_NUM_PERIODE.
QString DaspaColPeriode(int k)
{
    return QStringLiteral("P%1_NUM_PERIODE").arg(k + 1);
}

// A DASPA school year has three periods.
constexpr int kPeriodesParAnnee = 3;

// The rows of `table` (SELECT *, by `cle`) of those pupils, 256 pupils a
// statement; `ligne` gets each row as it is read with its pupil, `pose` then
// each pupil with the read and the positions of his rows in it, none when he
// has no row.
void LitParElevesDaspa(
    const QString &table, const QString &cle, const QList<TEleve *> &eleves,
    const std::function<void(TQuery &, int)> &ligne,
    const std::function<void(TEleve *, const std::shared_ptr<TQuery> &, const QList<int> &)> &pose)
{
    if (eleves.isEmpty())
        return;
    // One text whatever the count.
    constexpr int kParLecture = 256;
    // Built once and kept between calls. The last group may have fewer pupils than places, so Lie
    // is told the real number.
    static const TListeEntiersSql places(QStringLiteral("e"), kParLecture);
    // Ordered as the pupil index lies, each pupil's rows by key: no sort.
    const QString texte = QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE ELEVE_ID IN (") +
                          places.Places() + QStringLiteral(") ORDER BY ELEVE_ID, ") + cle;
    // 600 pupils make three groups: 0 to 255, 256 to 511 and 512 to 599.
    for (qsizetype debut = 0; debut < eleves.size(); debut += kParLecture) {
        const qsizetype fin = std::min<qsizetype>(debut + kParLecture, eleves.size());
        // Each group's read stays open: the lists opened on its rows later
        // need it.
        auto q = std::make_shared<TQueryInternal>();
        q->SetRequestLive(false);
        q->SQL().Add(texte);
        // Lie counts from 0 within the group, hence the shift by debut.
        places.Lie(*q, fin - debut, [&](int i) { return eleves.at(debut + i)->ELEVE_ID; });
        q->Open();
        // Positions count across the whole group's read, not per pupil. If pupil 4 has two rows
        // and pupil 9 one, the result is 4 with {0, 1} and 9 with {2}.
        QHash<int, QList<int>> lignes;
        const int colonne = q->FieldByName(QStringLiteral("ELEVE_ID")).Index();
        int position = 0;
        for (q->First(); !q->Eof(); q->Next()) {
            const int eleveId = q->Fields(colonne).AsInteger();
            lignes[eleveId].append(position);
            // The row callback is optional; calling an empty std::function would throw.
            if (ligne)
                ligne(*q, eleveId);
            ++position;
        }
        // Runs once the group is read to its end, so a pupil's rows are complete when he is handed
        // over. value() gives an empty list for a pupil without rows, so he still gets his turn.
        for (qsizetype i = debut; i < fin; ++i)
            pose(eleves.at(i), q, lignes.value(eleves.at(i)->ELEVE_ID));
    }
}

// The card goes into the pupil's slot with the periods of the current year
// placed, whoever read it.
TBulletinDASPA *PoseBulletinDaspa(TEleve &eleve, std::unique_ptr<TBulletinDASPA> lu)
{
    // The slot takes the card over before planning starts; the plain pointer is only borrowed from
    // it.
    TBulletinDASPA *bulletin = eleve.Cache.Slot(TCacheEleve::BulletinDASPA).Put(std::move(lu));
    bulletin->Planifier(GlobalParams.ANNEE);
    return bulletin;
}
} // namespace

// EleveId is set before the load because SetSQL binds it. Virtual calls made from a constructor
// body reach this class's own overrides, which is what the load needs here.
TBulletinDASPA::TBulletinDASPA(int eleveId) : EleveId(eleveId), m_vide(std::make_unique<TDetailDASPA>())
{
    Load();
}

// Cards and row positions run in parallel: both follow the key order of the grouped read, so the
// first card belongs to the first position.
TBulletinDASPA::TBulletinDASPA(int eleveId, QList<TDetailDASPA *> cartes, std::shared_ptr<const TQuery> lues,
                               const QList<int> &lignes)
    : EleveId(eleveId), m_vide(std::make_unique<TDetailDASPA>()), m_lues(std::move(lues)),
      m_lignesLues(lignes)
{
    SetSQL();
    for (TDetailDASPA *c : cartes)
        Items.append(c);
}

// Only the first save of a list filled from a grouped read takes the branch. The exchanges empty
// both members, so later saves go straight to the inherited one, while the local pointer keeps the
// shared read alive until the rows are taken from it.
bool TBulletinDASPA::Save()
{
    if (m_lues) {
        const std::shared_ptr<const TQuery> lues = std::exchange(m_lues, nullptr);
        SetSQL();
        Query->OpenFromRows(*lues, std::exchange(m_lignesLues, {}));
    }
    return TDistributor::Save();
}

// Column positions found once per read instead of by name for each row. The arrays take their
// sizes from the tables, so they grow with them.
struct TBulletinDASPA::TColonnes
{
    int Cle = 0;
    int Textes[std::size(kDaspaTextes)] = {};
    int Entiers[std::size(kDaspaEntiers)] = {};
    int Dates[std::size(kDaspaDates)] = {};
    int Annees[TDetailDASPA::kNbPeriodes] = {};
    int Periodes[TDetailDASPA::kNbPeriodes] = {};
};

// The positions hold for any read with the same column order, which lets PrechargeDaspa use those
// of its first row for all its groups.
TBulletinDASPA::TColonnes TBulletinDASPA::Colonnes(TQuery &q)
{
    TColonnes c;
    c.Cle = q.FieldByName(QStringLiteral("BULLETIN_DASPA_ID")).Index();
    for (size_t i = 0; i < std::size(kDaspaTextes); ++i)
        c.Textes[i] = q.FieldByName(DaspaCol(kDaspaTextes[i].name)).Index();
    for (size_t i = 0; i < std::size(kDaspaEntiers); ++i)
        c.Entiers[i] = q.FieldByName(DaspaCol(kDaspaEntiers[i].name)).Index();
    for (size_t i = 0; i < std::size(kDaspaDates); ++i)
        c.Dates[i] = q.FieldByName(DaspaCol(kDaspaDates[i].name)).Index();
    for (int k = 0; k < TDetailDASPA::kNbPeriodes; ++k) {
        c.Annees[k] = q.FieldByName(DaspaColAnnee(k)).Index();
        c.Periodes[k] = q.FieldByName(DaspaColPeriode(k)).Index();
    }
    return c;
}

// Reads the current row without moving the cursor. The caller takes over the new card.
TDetailDASPA *TBulletinDASPA::LitCarte(TQuery &q, const TColonnes &colonnes)
{
    auto *c = new TDetailDASPA;
    c->Id = q.Fields(colonnes.Cle).AsInteger();
    for (size_t i = 0; i < std::size(kDaspaTextes); ++i)
        c->*kDaspaTextes[i].member = q.Fields(colonnes.Textes[i]).AsString();
    for (size_t i = 0; i < std::size(kDaspaEntiers); ++i)
        c->*kDaspaEntiers[i].member = q.Fields(colonnes.Entiers[i]).AsInteger();
    for (size_t i = 0; i < std::size(kDaspaDates); ++i) {
        // NULL becomes a zero date, the card's mark for a missing one.
        const TField &f = q.Fields(colonnes.Dates[i]);
        c->*kDaspaDates[i].member = f.IsNull() ? TDateTime() : f.AsDateTime();
    }
    for (int k = 0; k < TDetailDASPA::kNbPeriodes; ++k)
        c->P[k] = {q.Fields(colonnes.Annees[k]).AsInteger(), q.Fields(colonnes.Periodes[k]).AsInteger()};
    return c;
}

TBulletinDASPA::~TBulletinDASPA() = default;

void TBulletinDASPA::SetSQL()
{
    // The order decides which row is the pupil's card: GetDetail takes item 0, so the lowest key
    // wins. The grouped read sorts by the same key and must keep doing so.
    SelectSQL =
        QStringLiteral("SELECT * FROM BULLETIN_DASPA WHERE ELEVE_ID = :iEleve ORDER BY BULLETIN_DASPA_ID");
    KeyField = QStringLiteral("BULLETIN_DASPA_ID");
    CounterName = QStringLiteral("BULLETIN_DASPA");
    // Parameters set on this text survive OpenQuery's resetting of the same text.
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iEleve")).SetAsInteger(EleveId);
}

// Positions are looked up before the loop, also when there is no row. The loop starts from where
// the opened query stands.
void TBulletinDASPA::LoadItems()
{
    const TColonnes colonnes = Colonnes(*Query);
    for (; !Query->Eof(); Query->Next())
        Items.append(LitCarte(*Query, colonnes));
}

// The pupil comes from the list, not from the card, so a card added from elsewhere is written
// under this list's pupil.
void TBulletinDASPA::WriteItem(int index)
{
    TDetailDASPA *c = GetItem(index);
    Query->FieldByName(DaspaCol("ELEVE_ID")).SetAsInteger(EleveId);
    // An AVIS_CONSEIL_CLASSE of 800 characters is left with 750, in memory too, so the window
    // shows after a save what a new read would give.
    for (const TTexteDaspa &t : kDaspaTextes) {
        // The card keeps what the row keeps.
        c->*t.member = CoupeCaracteres(c->*t.member, t.longueur);
        SetFieldText(Query->FieldByName(DaspaCol(t.name)), c->*t.member);
    }
    for (const auto &e : kDaspaEntiers)
        Query->FieldByName(DaspaCol(e.name)).SetAsInteger(c->*e.member);
    // With their time; a missing date is NULL.
    for (const auto &d : kDaspaDates)
        SetStamp(Query->FieldByName(DaspaCol(d.name)), c->*d.member);
    for (int k = 0; k < TDetailDASPA::kNbPeriodes; ++k) {
        Query->FieldByName(DaspaColAnnee(k)).SetAsInteger(c->P[k].Annee);
        Query->FieldByName(DaspaColPeriode(k)).SetAsInteger(c->P[k].NumPeriode);
    }
}

// Values set on the empty card stay out of the list, and so out of the save, until that card is
// passed to Add.
TDetailDASPA *TBulletinDASPA::GetDetail() const
{
    return Count() > 0 ? GetItem(0) : m_vide.get();
}

TDetailDASPA *TBulletinDASPA::Add(TDetailDASPA *detail)
{
    if (detail != m_vide.get())
        return static_cast<TDetailDASPA *>(TDistributor::Add(detail));
    // The replacement is made first, so m_vide is never null, even if the allocation throws. The
    // swap then leaves the filled card itself in carte, not a copy of it.
    auto carte = std::make_unique<TDetailDASPA>();
    std::swap(carte, m_vide);
    return static_cast<TDetailDASPA *>(TDistributor::Add(carte.release()));
}

// An unplaced period holds {0, 0}, so a request for year 0 would match it without the first test.
// Walking down from the last period makes the highest match win.
int TBulletinDASPA::GetNumPeriodeDaspa(int annee, int numPeriode) const
{
    if (annee == 0)
        return 0;
    const TDetailDASPA *c = GetDetail();
    for (int k = TDetailDASPA::kNbPeriodes - 1; k >= 0; --k)
        if (c->P[k] == TPlaceDaspa{annee, numPeriode})
            return k + 1;
    return 0;
}

// With P[0] = {2023, 3} and 2024 asked, P[1] to P[3] become {2024, 1} to {2024, 3}. Later steps
// then look for a period of 2023 followed by an unplaced one and find none. A second call for 2024
// changes nothing and saves nothing; neither does a call for 2025 on a card last placed in 2023.
void TBulletinDASPA::Planifier(int annee)
{
    TDetailDASPA *c = GetDetail();
    if (c->P[0].Annee == 0)
        return;
    bool place = false;
    // Each period placed the year before opens the next year, on what the
    // earlier steps placed.
    for (int k = 0; k + 1 < TDetailDASPA::kNbPeriodes; ++k) {
        if (c->P[k].Annee == 0 || annee != c->P[k].Annee + 1 || c->P[k + 1].Annee != 0)
            continue;
        // The second bound stops at period 6: from k = 4 only P[5] is left to place.
        for (int n = 0; n < kPeriodesParAnnee && k + 1 + n < TDetailDASPA::kNbPeriodes; ++n)
            c->P[k + 1 + n] = {annee, n + 1};
        place = true;
    }
    if (!place)
        return;
    // Also lists the card when it is still the empty one with its first period filled in.
    Add(c);
    Save();
}

// With a start period of 3 and results in periods 1, 2 and 3, the difference is 2 and they move to
// 3, 4 and 5.
bool TBulletinDASPA::RecaleCompetences()
{
    const TDetailDASPA *c = GetDetail();
    const int depart = c->NUM_PERIODE_DEPART;
    if (depart < 1 || depart > TDetailDASPA::kNbPeriodes)
        return false;
    // 0 stands for "no year yet": taken into std::min it would stay the lowest, so the first
    // placed year replaces it outright.
    int premiere = 0;
    int derniere = 0;
    for (const TPlaceDaspa &p : c->P) {
        if (p.Annee == 0)
            continue;
        premiere = premiere == 0 ? p.Annee : std::min(premiere, p.Annee);
        derniere = std::max(derniere, p.Annee);
    }
    if (premiere == 0)
        return false;
    // Both statements get the same condition and the same values, so the minimum is taken over
    // exactly the rows that move.
    const auto lignes = [&](TQuery &q) {
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(EleveId);
        q.ParamByName(QStringLiteral("iPremiere")).SetAsInteger(premiere);
        q.ParamByName(QStringLiteral("iDerniere")).SetAsInteger(derniere);
    };
    const QString cible = QStringLiteral(
        "WHERE ELEVE_ID = :iEleve AND PERIODE_NUM >= 1 AND ANNEE_SCOLAIRE BETWEEN :iPremiere AND :iDerniere");
    bool deplace = false;
    WithDistributorErrors([&] {
        TSaveTransaction tx;
        TQueryInternal min;
        min.SQL().Add(QStringLiteral("SELECT MIN(PERIODE_NUM) FROM COMPETENCE_ELEVE ") + cible);
        lignes(min);
        min.Open();
        // MIN over no rows still returns one row, holding NULL. Leaving here or below skips the
        // commit, with nothing written.
        if (min.Eof() || min.Fields(0).IsNull())
            return;
        // May be negative: start period 2 with a lowest period of 4 moves all rows down by 2.
        const int ecart = depart - min.Fields(0).AsInteger();
        min.Close();
        if (ecart == 0)
            return;
        // One statement moves every row at once: no row meets another on
        // its way, and none is left on an intermediate number.
        TQueryInternal maj;
        maj.SQL().Add(QStringLiteral("UPDATE COMPETENCE_ELEVE SET PERIODE_NUM = PERIODE_NUM + :iEcart ") +
                      cible);
        maj.ParamByName(QStringLiteral("iEcart")).SetAsInteger(ecart);
        lignes(maj);
        maj.ExecSQL();
        tx.Commit();
        // Set after the commit, so a failed update never reports moved rows.
        deplace = true;
    });
    return deplace;
}

TBulletinDASPA *TEleve::GetBulletinDASPA()
{
    TOwnedSlot &slot = Cache.Slot(TCacheEleve::BulletinDASPA);
    if (TBulletinDASPA *held = slot.Get<TBulletinDASPA>())
        return held;
    // The card is built before the slot is touched: if its read throws, the slot stays empty and
    // the next call reads again.
    return PoseBulletinDaspa(*this, std::make_unique<TBulletinDASPA>(ELEVE_ID));
}

void PrechargeDaspa(const QList<TEleve *> &eleves)
{
    QList<TEleve *> cartes;
    QSet<const TEleve *> vus;
    // Null and repeated pointers are dropped, as are pupils whose slot is filled: a card already
    // in use, perhaps with unsaved changes, is not replaced.
    for (TEleve *e : eleves) {
        if (!e || vus.contains(e))
            continue;
        vus.insert(e);
        if (e->Cache.Slot(TCacheEleve::BulletinDASPA).IsEmpty())
            cartes << e;
    }
    QHash<int, QList<TDetailDASPA *>> lues;
    std::optional<TBulletinDASPA::TColonnes> colonnes;
    // Each row becomes a card as it is read, held by pupil in lues; when the group ends, take()
    // moves a pupil's cards out of there into his list, which then answers for them.
    LitParElevesDaspa(
        QStringLiteral("BULLETIN_DASPA"), QStringLiteral("BULLETIN_DASPA_ID"), cartes,
        [&](TQuery &q, int eleveId) {
            if (!colonnes)
                colonnes = TBulletinDASPA::Colonnes(q);
            lues[eleveId].append(TBulletinDASPA::LitCarte(q, *colonnes));
        },
        [&](TEleve *e, const std::shared_ptr<TQuery> &q, const QList<int> &lignes) {
            // A pupil listed twice in a group gets his rows once.
            PoseBulletinDaspa(
                *e, std::make_unique<TBulletinDASPA>(e->ELEVE_ID, lues.take(e->ELEVE_ID), q, lignes));
        });
}
