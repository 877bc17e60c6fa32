#pragma once

#include "model/student/Class_Eleve.h"
#include "reportcard/ChoixDecision.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class TStringGrid;

// The restrictions of an AOB: whole form-sections ticked ("Toutes" rows) and
// up to five studies, each with its form and section. The pupil's array is
// replaced only by "Valider".
class TFrmChoixRestriction : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmChoixRestriction(QWidget *parent = nullptr);

    void SetRestrictions(const TRestriction (&restrictions)[5], const QString &nomEleve);
    // The validated rows after "Valider"; the given ones otherwise.
    void GetRestrictions(TRestriction (&restrictions)[5]) const;
    int ShowModal();

    // Shows the dialog modally; true, with `restrictions` replaced, only when
    // it was closed by "Valider".
    static bool Choisit(TRestriction (&restrictions)[5], const QString &nomEleve, QWidget *parent = nullptr);

    // Grid columns, found by their kind.
    int ColonneTexte() const;
    int ColonneForme() const;
    int ColonneSection() const;
    QList<TLigneChoixDecision> Lignes() const;

    QLabel *lblTitre;
    QLabel *lblEleve;
    QLabel *lblFormesSections;
    QLabel *lblRestrictions;
    // Form-sections 1 to 6 at index 0 to 5.
    QCheckBox *cbFormeSection[6];
    TStringGrid *grdRestriction;
    QPushButton *btnValider;
    QPushButton *btnAnnuler;

public Q_SLOTS:
    void FormeSectionClick(int formeSection, bool coche);
    void btnValiderClick();
    void btnAnnulerClick();

private:
    bool CommitRestriction(int row, int column, QString &texte);
    bool LigneVide(int row) const;
    void EcritLigne(int row, const QString &texte, int formeSection);

    TRestriction m_restrictions[5];
};
