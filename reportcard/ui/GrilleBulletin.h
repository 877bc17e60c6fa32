#pragma once

#include "core/base/TDateTime.h"
#include "reportcard/ColonnesBulletin.h"

#include <QColor>
#include <QIcon>
#include <QModelIndex>
#include <QObject>
#include <QString>
#include <functional>

class TBulletinEleve;
class TBulletinEleveMatiere;
class TBulletinElevePeriode;
class TEcole;
class TEleve;
class TStringGrid;
struct TCellAttributes;

// What the window tells the grid at each load.
struct TContexteGrille
{
    TEcole *Ecole = nullptr;
    TEleve *Eleve = nullptr;
    TBulletinEleve *Bulletin = nullptr;
    // The logged-in user, for the edit right.
    QString CodeUtilisateur;
    ColonnesBulletin::Vue Vue = ColonnesBulletin::Vue::Annuel;
    bool Deliberation = false;
    bool VueProfesseur = false;
    // "&Actif": only the period of today is open.
    bool Verrouillage = true;
    // The date the periodic view is built for; zero: today.
    TDateTime Date;
    // Closed columns: background, failed-grade font, text font.
    QColor CouleurPeriodeFermee;
    QColor CouleurEchecFerme;
    QColor CouleurTexteFerme;
};

// The grade grid of a report card, drawn in the window's TStringGrid
// "grdBulletin". Rebuilt from scratch at each load; the grid holds no data of
// its own: a row's cells point at the subject lines (or periods) of the card.
// Grid row 0 is the sub-title row (maxima), subject lines start at row 1;
// the column titles and period headings are the header.
class TGrilleBulletin : public QObject
{
    Q_OBJECT
public:
    static constexpr int kLigneTitres = 0;
    static constexpr int kPremiereLigne = 1;

    TGrilleBulletin(TStringGrid *grille, QObject *parent = nullptr);
    ~TGrilleBulletin() override;

    TStringGrid *Grille() const { return m_grille; }

    // Empties the grid and builds it for the card: columns for the view's
    // periods, rows, values; selects the first editable cell.
    void Charge(const TContexteGrille &contexte);
    // Charge again keeping the current cell; "Ajrn." shown as asked (the
    // period lock's reload).
    void Recharge(const TContexteGrille &contexte, bool ajourneVisible);
    // Empties the grid (no card shown).
    void Vide();
    // Lets go of the card before it is freed when a Charge follows: the rows
    // and the objects they carry go, the columns wait for the Charge.
    void Lache();
    const TContexteGrille &Contexte() const { return m_contexte; }

    // The steps of Charge, for the window's own reloads.
    void SetTypeModele(int typeTotal);
    void InitGrille(bool seuil);
    void CreeColonnesPeriodes(TBulletinEleve *bulletin, TDateTime date);
    void RemplitGrille(TBulletinEleve *bulletin);
    void SelectPremiereCellule();
    void RafraichitTotauxLigne(TBulletinEleveMatiere *ligne, int rangee);

    // The period a column stands for (see the window's teacher view and the
    // read-only columns); nullptr when none.
    TBulletinElevePeriode *GetPeriodeColonne(int colonne) const;
    // The subject line at a cell; nullptr for row 0, the educator row and
    // the fixed column.
    TBulletinEleveMatiere *LigneCellule(int rangee, int colonne) const;
    // -1 without an educator row (calculation type 19).
    int LigneEducateur() const { return m_ligneEducateur; }
    // -1 outside calculation type 3.
    int LigneCompetencesComportementales() const { return m_ligneSeparateur; }
    bool ModeleCompetences() const { return m_typeTotal == 3; }
    bool ModeleBilan() const { return m_typeTotal == 5; }

    // The "Ajrn." column: shown or hidden (hidden after each load).
    void AfficheAjourne(bool visible);
    bool AjourneVisible() const;

    // What typing `texte` in a cell does (the grid's commit calls it): the
    // value through the line's setters, refused with its message and the
    // stored value put back, or stored and saved at once. False when refused.
    bool SaisitCellule(int rangee, int colonne, QString &texte);
    // Delete on the current cell.
    void EffaceCellule();
    // A press in the "Ajrn." column cycles the line's flags and saves.
    void BasculeAjourne(int rangee, int colonne);

    // The REMARQUES columns read-only or not (teachers' lock).
    void SetRemarquesEditables(bool editables);

    // Called after an accepted grade or total change (results panel).
    std::function<void()> OnResultatsModifies;
    // Called when a cell is selected, with its column's period (comments).
    std::function<void(TBulletinElevePeriode *)> OnPeriodeSelectionnee;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void AppliqueAttributs(int rangee, int colonne, TCellAttributes &attributs) const;
    QIcon ImageCellule(int rangee, int colonne) const;
    void EcritLigne(TBulletinEleveMatiere *ligne, int rangee);
    void EcritLigneEducateur();
    QString ValeurStockee(TBulletinEleveMatiere *ligne, const QString &kind) const;
    bool DroitModification() const;
    TBulletinElevePeriode *PeriodeDeColonne(int colonne) const;
    bool SauveLigne(TBulletinEleveMatiere *ligne);
    void ChargeGrille(const TContexteGrille &contexte);
    // A cell takes the cursor below the sub-titles in a column open to typing.
    bool PeutSelectionner(int rangee, int colonne) const;
    void CelluleSelectionnee(const QModelIndex &at, const QModelIndex &avant);

    TStringGrid *m_grille;
    TContexteGrille m_contexte;
    int m_typeTotal = 0;
    int m_ligneEducateur = -1;
    int m_ligneSeparateur = -1;
    bool m_selectionDetachee = false;
};
