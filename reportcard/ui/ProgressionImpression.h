#pragma once

#include "shell/Frm_State.h"

#include <QPointer>
#include <QString>

// The progress of one kind of print: its window appears at the first call
// with a position other than 0 and goes at the call whose position is the
// last one; (0, 0) shows nothing. Each update repaints the window without
// taking input events, so that nothing can start another print meanwhile.
class TProgressionImpression
{
public:
    TProgressionImpression(QString titre, QString explication);
    ~TProgressionImpression();

    void operator()(int position, int dernier, const QString &texte);
    TFrmState *Fenetre() const { return m_fenetre.data(); }

private:
    QString m_titre;
    QString m_explication;
    // The main window may own it (and free it first).
    QPointer<TFrmState> m_fenetre;
};

// The six progress procedures of the report-card window's prints.
void ProgressionBulletins(int position, int dernier, const QString &texte);
void ProgressionCommentairesPeriode(int position, int dernier, const QString &texte);
void ProgressionListesCommentaires(int position, int dernier, const QString &texte);
void ProgressionCompetences(int position, int dernier, const QString &texte);
void ProgressionDeliberations(int position, int dernier, const QString &texte);
void ProgressionEchecs(int position, int dernier, const QString &texte);
// The state behind a procedure (tests).
TProgressionImpression &EtatProgressionBulletins();
