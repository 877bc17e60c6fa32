#pragma once

#include "core/base/TDateTime.h"
#include "discipline/Classe_SuiviEleve.h"

#include <QDialog>
#include <QIcon>
#include <QList>

class QDateEdit;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

// Creates or changes one follow-up entry; nothing is written here: the
// caller stores what the dialog holds after OK.
class TFrmAjoutSuivi : public QDialog
{
    Q_OBJECT

public:
    // The icons are the follow-up window's list.
    explicit TFrmAjoutSuivi(const QList<QIcon> &icones, QWidget *parent = nullptr);

    // kind: a family code (mode 0) or the entry's own code (mode 1).
    void Init(int kind, int mode, TDateTime debutAnnee, TDateTime finAnnee);
    // For a change: the entry's date and description, the captions of a change.
    void Prepare(const TSuiviEleve &suivi);

    TChoixSuivi Choix() const;
    // The code to store for the ticked choice.
    int CodeChoisi() const;
    TDateTime DateChoisie() const;
    // The description as stored: on one line.
    QString Remarque() const;

    QRadioButton *rbEnvoyer;
    QRadioButton *rbRecu;
    QRadioButton *rbAbsent;
    QLabel *imgEnvoyer;
    QLabel *imgRecu;
    QLabel *imgAbsent;
    QDateEdit *dtpEvent;
    QPlainTextEdit *memoRemarque;
    QPushButton *btnCreer;
    QPushButton *btnAnnuler;

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QList<QIcon> m_icones;
    int m_kind = 0;
    int m_mode = 0;
    TDateTime m_debut;
    TDateTime m_fin;
};
