#pragma once

#include "core/base/TDateTime.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class QWidget;
class TEcole;
class TFrmState;
struct TDocumentDeliberation;

// The template of one of the window's reports (":/pedagogy/modeles/<name>.json").
QByteArray ModelePedagogie(const QString &nom);

// One progress routine with its state window: called with (position,
// maximum, text), nothing when both are 0; the window is made and shown on
// first use, and freed when position reaches maximum.
class TProgressionFenetre
{
public:
    TProgressionFenetre(QString titre, QString explication, QWidget *parent);
    ~TProgressionFenetre();
    void operator()(int position, int maximum, const QString &texte);
    TFrmState *Fenetre() const { return m_fenetre.get(); }

private:
    QString m_titre;
    QString m_explication;
    QWidget *m_parent;
    std::unique_ptr<TFrmState> m_fenetre;
};

// Report 0 of the class council window: the competence and remediation pages
// of the pupils with a council on `dateConseil`, in one composite; "Aucun
// élève sélectionné ne possède de compétences non acquises" when none.
// Returns the number of pages built. `eleveAffiche` is the window's pupil:
// his councils stay cached, the others' are released.
int PrintCompetencesNonAcquises(TEcole &ecole, TDateTime dateConseil, const QList<int> &eleveIds,
                                QWidget *parent, int eleveAffiche = 0);
// Report 1: the council's official record; nothing without pupils.
// `eleveAffiche` is the window's pupil (his councils stay cached).
bool PrintProcesVerbal(TEcole &ecole, TDateTime dateConseil, const QList<int> &eleveIds, int eleveAffiche,
                       QWidget *parent);
