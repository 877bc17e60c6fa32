#pragma once

#include "gradeentry/PlanColonnes.h"

#include <QList>
#include <QModelIndex>
#include <QObject>
#include <QPointer>
#include <QString>

class TBulletinEleve;
class TBulletinEleveMatiere;
class TBulletinElevePeriode;
class TEcole;
class TEleve;
class TMatiere;
class TProfesseur;
class TStringGrid;
struct TCellAttributes;

// What the workspace hands the grid at each rebuild.
struct TContexteGrilleProfesseur
{
    TEcole *Ecole = nullptr;
    int Generation = 1; // 1: TFrmBulletinProfesseurOld, 2: TFrmBulletinProfesseur
    TProfesseur *Professeur = nullptr;
    TMatiere *Matiere = nullptr; // the subject entry of the tree
    QList<TEleve *> Eleves;      // the class node's pupils, in the tree's order
    PlanColonnes::Onglet Onglet = PlanColonnes::Onglet::PeriodeActive;
    QString CodeUtilisateur;
    int LargeurPanneauInfo = 0;
};

// The teacher workspace's grade grid "grdBulletin": one row per pupil of the
// class node, one column per grade of the open period ("Période Active") or of
// every period ("Aperçu Annuel"). The cells point at the pupils' report-card
// lines; every accepted value is saved at once.
// Grid row 0 is the maximum row ("Eleves"), pupils start at row 1; the
// column titles and period bands are the header.
class TGrilleProfesseur : public QObject
{
    Q_OBJECT
public:
    static constexpr int kLigneMaximum = 0;
    static constexpr int kPremiereLigne = 1;

    enum class Resultat {
        Construite,
        AucunePeriode,
        BulletinCree,
        SansModele,
        MatiereManquante,
        SansEleve,
        Erreur
    };

    explicit TGrilleProfesseur(TStringGrid *grdBulletin, QObject *parent = nullptr);
    ~TGrilleProfesseur() override;

    TStringGrid *Grille() const { return m_grille; }

    // Releases the cards of the pupils shown so far, then builds columns and
    // rows for the context.
    Resultat Build(const TContexteGrilleProfesseur &contexte);
    // Empties the grid and forgets its pupils without touching them: for a
    // school-year object about to go.
    void Oublie();
    // Stores the cell being typed (leaving "Période Active").
    void grdBulletinCellEdited();

    int IndexPeriodeOuverte() const { return m_indexOuvert; }
    bool SeuilCumulatif() const { return m_plan.seuilCumulatif; }
    TEleve *ElevCourant() const { return m_eleveCourant; }
    int RangeeEleve(const TEleve *eleve) const;
    // The cursor to that pupil's row without any signal.
    void SelectionneEleve(const TEleve *eleve);
    // The average row, -1 without one.
    int LigneMoyenne() const { return m_ligneMoyenne; }

    TBulletinEleveMatiere *LigneCellule(int rangee, int colonne) const;
    TEleve *EleveRangee(int rangee) const;
    // What typing `texte` in a cell does (the grid's commit calls it); false
    // when the value was refused and the cell shows the stored value again.
    bool SaisitCellule(int rangee, int colonne, QString &texte);

Q_SIGNALS:
    void ElevesEntre(TEleve *eleve);
    void ReconstructionDemandee();
    void CotesModifiees();
    void CommentairesDemandes(int rangee, int colonne);

private:
    void Prepare();
    Resultat ConstruitColonnes(TBulletinEleve *premiere);
    Resultat RemplitRangees(const QList<TBulletinEleve *> &cartes);
    void AjouteLigneMoyenne();
    void PlaceCurseur();
    TBulletinEleve *CarteEleve(TEleve *eleve, bool &erreur);
    QString TexteCellule(TBulletinEleveMatiere *ligne, const QString &prefixe) const;
    QString TexteSeuil(TBulletinEleveMatiere *ligne) const;
    void RafraichitSeuil(int rangee);
    bool PeriodeToujoursOuverte(TBulletinEleveMatiere *ligne);
    int TypeMatiereClasse(const TBulletinEleveMatiere *ligne) const;
    void AppliqueAttributs(int rangee, int colonne, TCellAttributes &a) const;
    void CelluleCourante(const QModelIndex &at, const QModelIndex &avant);
    void LibereEleves();

    TStringGrid *m_grille;
    QPointer<TStringGrid> m_grilleVivante;
    TContexteGrilleProfesseur m_contexte;
    PlanColonnes::Plan m_plan;
    QList<TEleve *> m_eleves;
    TEleve *m_eleveCourant = nullptr;
    int m_indexOuvert = -1;
    int m_typeTotal = 0;
    int m_typeMatiereClasse = 0;
    int m_ligneMoyenne = -1;
    bool m_reconstruction = false;
    bool m_detache = false;
};
