#include "model/evaluation/Class_BulletinDASPA.h"

#include "core/FieldFlags.h"
#include "core/GlobalRecords.h"
#include "core/SaveTransaction.h"
#include "core/SqlValues.h"
#include "model/evaluation/LongueurTexte.h"
#include "model/student/Class_Eleve.h"

#include <algorithm>

namespace {
QString DaspaCol(const char *name)
{
    return QString::fromLatin1(name);
}

struct TTexteDaspa
{
    const char *name;
    QString TDetailDASPA::*member;
    int longueur;
};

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

const TMemberColumn<TDetailDASPA, TDateTime> kDaspaDates[] = {
    {"DATE_DIAGNOSTIC", &TDetailDASPA::DATE_DIAGNOSTIC},
    {"DATE_ENTREE_DASPA", &TDetailDASPA::DATE_ENTREE_DASPA},
    {"DATE_SORTIE_DASPA", &TDetailDASPA::DATE_SORTIE_DASPA},
};

QString DaspaColAnnee(int k)
{
    return QStringLiteral("P%1_ANNEE").arg(k + 1);
}

QString DaspaColPeriode(int k)
{
    return QStringLiteral("P%1_NUM_PERIODE").arg(k + 1);
}

// A DASPA school year has three periods.
constexpr int kPeriodesParAnnee = 3;
} // namespace

TBulletinDASPA::TBulletinDASPA(int eleveId) : EleveId(eleveId), m_vide(std::make_unique<TDetailDASPA>())
{
    Load();
}

TBulletinDASPA::~TBulletinDASPA() = default;

void TBulletinDASPA::SetSQL()
{
    SelectSQL =
        QStringLiteral("SELECT * FROM BULLETIN_DASPA WHERE ELEVE_ID = :iEleve ORDER BY BULLETIN_DASPA_ID");
    KeyField = QStringLiteral("BULLETIN_DASPA_ID");
    CounterName = QStringLiteral("BULLETIN_DASPA");
    // Parameters set on this text survive OpenQuery's resetting of the same text.
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iEleve")).SetAsInteger(EleveId);
}

void TBulletinDASPA::LoadItems()
{
    while (!Query->Eof()) {
        auto *c = new TDetailDASPA;
        Items.append(c);
        c->Id = Query->FieldByName(KeyField).AsInteger();
        for (const TTexteDaspa &t : kDaspaTextes)
            c->*t.member = Query->FieldByName(DaspaCol(t.name)).AsString();
        for (const auto &e : kDaspaEntiers)
            c->*e.member = Query->FieldByName(DaspaCol(e.name)).AsInteger();
        for (const auto &d : kDaspaDates) {
            const TField &f = Query->FieldByName(DaspaCol(d.name));
            c->*d.member = f.IsNull() ? TDateTime() : f.AsDateTime();
        }
        for (int k = 0; k < TDetailDASPA::kNbPeriodes; ++k)
            c->P[k] = {Query->FieldByName(DaspaColAnnee(k)).AsInteger(),
                       Query->FieldByName(DaspaColPeriode(k)).AsInteger()};
        Query->Next();
    }
}

void TBulletinDASPA::WriteItem(int index)
{
    TDetailDASPA *c = GetItem(index);
    Query->FieldByName(DaspaCol("ELEVE_ID")).SetAsInteger(EleveId);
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

TDetailDASPA *TBulletinDASPA::GetDetail() const
{
    return Count() > 0 ? GetItem(0) : m_vide.get();
}

TDetailDASPA *TBulletinDASPA::Add(TDetailDASPA *detail)
{
    if (detail != m_vide.get())
        return static_cast<TDetailDASPA *>(TDistributor::Add(detail));
    auto carte = std::make_unique<TDetailDASPA>();
    std::swap(carte, m_vide);
    return static_cast<TDetailDASPA *>(TDistributor::Add(carte.release()));
}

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
        for (int n = 0; n < kPeriodesParAnnee && k + 1 + n < TDetailDASPA::kNbPeriodes; ++n)
            c->P[k + 1 + n] = {annee, n + 1};
        place = true;
    }
    if (!place)
        return;
    Add(c);
    Save();
}

bool TBulletinDASPA::RecaleCompetences()
{
    const TDetailDASPA *c = GetDetail();
    const int depart = c->NUM_PERIODE_DEPART;
    if (depart < 1 || depart > TDetailDASPA::kNbPeriodes)
        return false;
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
        if (min.Eof() || min.Fields(0).IsNull())
            return;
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
        deplace = true;
    });
    return deplace;
}

TBulletinDASPA *TEleve::GetBulletinDASPA()
{
    TOwnedSlot &slot = Cache.Slot(TCacheEleve::BulletinDASPA);
    if (TBulletinDASPA *held = slot.Get<TBulletinDASPA>())
        return held;
    TBulletinDASPA *bulletin = slot.Put(std::make_unique<TBulletinDASPA>(ELEVE_ID));
    bulletin->Planifier(GlobalParams.ANNEE);
    return bulletin;
}
