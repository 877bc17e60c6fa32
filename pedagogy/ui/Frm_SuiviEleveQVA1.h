#pragma once

#include "model/student/Class_Eleve.h"
#include "pedagogy/ui/VuePeriodesPIA.h"
#include "reportcard/DocumentsDeliberation.h"

#include <QDialog>
#include <QImage>
#include <QList>

#include <array>

class QToolButton;
class TFrmMain;
class TPanneauIdentiteSuivi;

// What happened in the year for one pupil, the three periods side by side:
// the councils' actions, the commitments, the disciplinary facts and the
// absence counts, beside the pupil's identity card.
class TFrmSuiviEleveQVA1 : public TFenetrePeriodesPIA<QDialog>
{
public:
    // The sections in display order.
    enum TSectionSuivi { Action, Engagements, Discipline, Absence, NbSectionsSuivi };

    explicit TFrmSuiviEleveQVA1(QWidget *parent = nullptr);
    ~TFrmSuiviEleveQVA1() override;

    void ShowPupilInfo(TEleve *eleve);
    // Period 1 to 3 of those pupils in one preview; nothing without a current
    // pupil. Returns the number of pupils printed.
    int PrintPeriode(int periode, const QList<TEleve *> &eleves);
    // The printout's records, one per pupil, and each pupil's photo.
    QList<TNoeudDocument> DonneesImpression(int periode, const QList<TEleve *> &eleves,
                                            QList<QImage> *photos = nullptr);

    std::array<QToolButton *, NbSectionsSuivi> BoutonsSections{};
    // The full view's other sections, hidden and raised.
    QList<QToolButton *> BoutonsCaches;
    TPanneauIdentiteSuivi *PanRight;

protected:
    void closeEvent(QCloseEvent *event) override;
};

// "Suivi dans l'année" of the staff and of the first-generation teachers'
// workspace.
void RegisterSuiviEleveQVA1Commands();
