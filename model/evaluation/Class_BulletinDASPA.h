#pragma once

#include "core/TBaseClasse.h"
#include "core/base/TDateTime.h"

#include <QList>
#include <QString>

#include <array>
#include <memory>

class TEleve;
class TQuery;

// Where one DASPA period falls: a school year and the period number within
// that year. A year of 0: the period is not placed.
struct TPlaceDaspa
{
    int Annee = 0;
    int NumPeriode = 0;
    bool operator==(const TPlaceDaspa &) const = default;
};

// The DASPA report card of a newly arrived pupil (BULLETIN_DASPA), across the
// years of the programme. Codes and levels are the DASPA window's; 0 is not
// given. A date of 0 is missing (stored NULL).
class TDetailDASPA : public TBaseObject
{
public:
    static constexpr int kNbPeriodes = 6;
    // What the text columns hold; a longer text is cut at the save, here as
    // in the row.
    static constexpr int kLongueurTexte = 255;
    static constexpr int kLongueurAvisConseil = 750;

    TDateTime DATE_DIAGNOSTIC;
    int FLG_SCOLARITE_ANTERIEURE = 0; // 1 yes, 2 no
    QString DERNIERE_CLASSE_PAYS;
    QString LANGUE1;
    QString LANGUE1_COMMENTAIRE;
    QString LANGUE_SCOLAR;
    QString LANGUE_SCOLAR_COMMENTAIRE;
    QString LANGUE_AUTRE;
    QString LANGUE_AUTRE_COMMENTAIRE;
    int NIVEAU_LECT_CARAC_NON_LATIN = 0;
    int NIVEAU_LECT_CARAC_LATIN = 0;
    int NIVEAU_MAITRISE_GEST_GRAPH = 0;
    int NIVEAU_ECRIT_SCRIPT = 0;
    int NIVEAU_ECRIT_CURSIVE = 0;
    int NIVEAU_FRANCAIS_RECEPT_ORALE = 0;
    int NIVEAU_FRANCAIS_PRODUCT_ORALE = 0;
    int NIVEAU_FRANCAIS_RECEPT_ECRIT = 0;
    int NIVEAU_FRANCAIS_PRODUCT_ECRITE = 0;
    int NIVEAU_MATH_DENOMBRER = 0;
    int NIVEAU_MATH_CALCULER = 0;
    QString HABILETE_MATH_NOMBRE;
    QString HABILETE_MATH_SOLIDE;
    QString HABILETE_MATH_TRAIT_DONNEES;
    QString HABILETE_MATH_GRANDEUR;
    int DECISION_SORTIE = 0; // 1 the integration council, 2 an equivalence
    QString NIVEAU_ETUDE_ATTRIBUE;
    QString AVIS_CONSEIL_CLASSE;
    QString REUSSITE_EPREUVE;
    TDateTime DATE_ENTREE_DASPA;
    TDateTime DATE_SORTIE_DASPA;
    int NUM_PERIODE_DEPART = 0; // the DASPA period (1 to 6) begun in the school
    // P[k - 1]: DASPA period k (Pk_ANNEE, Pk_NUM_PERIODE).
    std::array<TPlaceDaspa, kNbPeriodes> P{};
};

// A pupil's DASPA card: the first row of the pupil's (every school year).
// Teachers work in the DASPA window (start period, school periods): no right
// is asked.
class TBulletinDASPA : public TDistributor
{
public:
    explicit TBulletinDASPA(int eleveId);
    // Holds `cartes`, read from the rows at `lignes` of `lues`, a read of many
    // pupils' cards (SELECT * FROM BULLETIN_DASPA): no statement runs, and the
    // first save writes against those rows as read.
    TBulletinDASPA(int eleveId, QList<TDetailDASPA *> cartes, std::shared_ptr<const TQuery> lues,
                   const QList<int> &lignes);
    ~TBulletinDASPA() override;

    bool Save() override;

    const int EleveId;

    TDetailDASPA *GetItem(int index) const { return static_cast<TDetailDASPA *>(Items[index]); }
    // The first card, or this list's own empty card while there is none;
    // never null.
    TDetailDASPA *GetDetail() const;
    // The empty card becomes a new listed card with every value set on it,
    // and is empty again; any other card is added as by TDistributor::Add.
    // Returns the listed card.
    TDetailDASPA *Add(TDetailDASPA *detail);

    // The DASPA period (1 to 6) placed at that year and period number, the
    // highest when several are; 0 when none (and for year 0).
    int GetNumPeriodeDaspa(int annee, int numPeriode) const;
    // Places the periods that follow, in school year `annee`, the last
    // placed year: a DASPA year has three periods, at most six in all. Saves
    // when something was placed. A card whose first period is not placed is
    // never changed.
    void Planifier(int annee);
    // Moves the pupil's DASPA competence results (COMPETENCE_ELEVE rows of
    // the school years the card places, period 1 up) so that the lowest
    // period used becomes the card's start period, every such row by the same
    // difference; in one transaction, all or nothing. Rows of other years and
    // other pupils stay. Nothing without a start period. True when rows
    // moved: the pupil's competence list is then to be read again
    // (TEleve::ReleaseCompetencesEleve).
    bool RecaleCompetences();

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;

private:
    friend void PrechargeDaspa(const QList<TEleve *> &eleves);
    // Where a card's values lie in a read of the table.
    struct TColonnes;
    static TColonnes Colonnes(TQuery &q);
    static TDetailDASPA *LitCarte(TQuery &q, const TColonnes &colonnes);

    std::unique_ptr<TDetailDASPA> m_vide;
    // The read this list's rows come from until its first save.
    std::shared_ptr<const TQuery> m_lues;
    QList<int> m_lignesLues;
};

// Reads the DASPA cards of those pupils whose card is not read yet, one
// statement for 256 pupils, and leaves them in the pupils' slots as
// GetBulletinDASPA would (the year's periods placed).
void PrechargeDaspa(const QList<TEleve *> &eleves);
