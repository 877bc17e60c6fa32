#pragma once

#include "core/base/TDateTime.h"

#include <QDialog>
#include <QString>

class QComboBox;
class QDateEdit;
class QPlainTextEdit;
class QPushButton;
class TEcole;
class TModeleDocument;

// "Rupture de stage": the date, the comment and the letter model of an
// internship's termination. Made for one use; what it gathered is read after
// "Valider".
class TFrmRuptureStage : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmRuptureStage(QWidget *parent = nullptr);

    // The year whose termination letter models are offered.
    void SetEcole(TEcole *ecole);
    // A termination already recorded is being changed: the dialog opens on
    // its date and comment instead of today and nothing.
    void SetRuptureExistante(TDateTime date, const QString &commentaire);
    bool Modification() const { return m_modification; }

    // Run when the dialog is shown; public for the tests that drive it.
    void FormShow();

    // After "Valider": the date chosen, the comment, the model (null for
    // none). Reset each time the dialog is shown.
    TDateTime DateRupture() const { return m_date; }
    QString Commentaire() const { return m_commentaire; }
    TModeleDocument *Modele() const { return m_modele; }

    QDateEdit *dtpDateRupture;
    QPlainTextEdit *memoCommentaires;
    QComboBox *cmbDocument;
    QPushButton *btnValider;
    QPushButton *btnAnnuler;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Valide();

    TEcole *m_ecole = nullptr;
    bool m_modification = false;
    TDateTime m_date;
    QString m_commentaire;
    TModeleDocument *m_modele = nullptr;
};
