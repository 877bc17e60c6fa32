#pragma once

#include "model/student/Class_Eleve.h"
#include "reportcard/ChoixDecision.h"

#include <QDialog>
#include <QStringList>
#include <memory>

class QLabel;
class QPushButton;
class TListeOption;
class TStringGrid;

// The orientation of an ARéO: the form, section and study proposed for the
// fourth year, the studies offered from the reference options of the form.
// The pupil's array is replaced only by "Valider".
class TFrmChoixOrientation : public QDialog
{
    Q_OBJECT

public:
    // Loads the study options.
    explicit TFrmChoixOrientation(QWidget *parent = nullptr);
    ~TFrmChoixOrientation() override;

    // One entry row; stored orientations beyond the first get their own row
    // so that "Valider" keeps them.
    void SetOrientations(const TRestriction (&orientations)[5], const QString &nomEleve);
    // The validated rows after "Valider"; the given ones otherwise.
    void GetOrientations(TRestriction (&orientations)[5]) const;
    int ShowModal();

    // Shows the dialog modally; true, with `orientations` replaced, only when
    // it was closed by "Valider".
    static bool Choisit(TRestriction (&orientations)[5], const QString &nomEleve, QWidget *parent = nullptr);

    // The studies the orientation cell of a row offers, sorted.
    QStringList OptionsOrientation(int row) const;

    int ColonneForme() const;
    int ColonneSection() const;
    int ColonneOrientation() const;
    QList<TLigneChoixDecision> Lignes() const;

    QLabel *lblTitre;
    QLabel *lblEleve;
    QLabel *lblOrientation;
    TStringGrid *grdOrientation;
    QPushButton *btnValider;
    QPushButton *btnAnnuler;

public Q_SLOTS:
    void btnValiderClick();
    void btnAnnulerClick();

private:
    bool CommitOrientation(int row, int column, QString &texte);

    TRestriction m_orientations[5];
    std::unique_ptr<TListeOption> m_options;
};
