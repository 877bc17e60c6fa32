#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QPushButton;
class QTreeWidget;
class TEcole;
class TEleve;
class TParent;

// "Vérification de la fratrie": the pupils that may share the account's
// responsable, ticked by the user; each ticked one gets an active link to
// the account. "Annuler" closes with 5 and writes nothing.
class TFrmVerifieFratrie : public QDialog
{
public:
    static constexpr int kAnnule = 5;

    explicit TFrmVerifieFratrie(QWidget *parent = nullptr);
    ~TFrmVerifieFratrie() override;

    // `candidats`: ELEVE_ID texts (TEleve::GetFratrie); the handled pupil
    // and identifiers that give no pupil of the year are left out.
    void InitFratrie(TEcole *ecole, const QStringList &candidats, TEleve *eleve, TParent *compte);

    // "&Valider": an active link per ticked pupil, saved; closes with OK.
    void Button1Click();

    QLabel *lblEleve;
    QTreeWidget *tvEleve;
    QPushButton *btnValider;
    QPushButton *btnAnnuler;

private:
    TEcole *m_ecole = nullptr;
    TEleve *m_eleve = nullptr;
    TParent *m_compte = nullptr;
};
