#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>
#include <memory>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TEcole;
class TEleve;
class TParent;
class TParentEleve;
class TParents;
class TParentsEleves;
class TWizardPage;
class TWizardPages;

// A candidate row or a group: the pupil, the responsable's names and the
// group's account (0 while the group has none).
struct TParentTempo
{
    TEleve *Eleve = nullptr;
    QString NOM_RESP;
    QString PRENOM_RESP;
    int PARENT_ID = 0;
};

// "Liaison des fratries": groups brothers and sisters under one
// responsable's account before the accesses are made. Finish writes the
// accounts and links, inactive; Cancel writes nothing.
class TFrmParentFratrie : public QDialog
{
public:
    explicit TFrmParentFratrie(QWidget *parent = nullptr);
    ~TFrmParentFratrie() override;

    void Initialise(TEcole *ecole, TParents *comptes, TParentsEleves *liens);
    // No candidate is left.
    bool Termine() const { return m_termine; }

    // "Lier à une fraterie" (also Enter in the candidate grid).
    void Button2Click();
    // "Délier à une fraterie".
    void Button1Click();
    // "Fils/Fille unique".
    void btnUniqueClick();
    // A group node ticked or cleared: its pupils follow.
    void tvParentCheckClick(QTreeWidgetItem *item);
    // "Terminer".
    void wmWizardFinish();

    // Links chosen for deletion and waiting for Finish (PARENT_ELEVE_ID).
    QStringList LiensRetires() const;

    TWizardPages *wmWizard;
    TWizardPage *wpFratrie;
    TWizardPage *wpFin;
    QTreeWidget *tvEleve;  // candidates
    QTreeWidget *tvParent; // groups and their pupils
    QPushButton *Button2;
    QPushButton *Button1;
    QPushButton *btnUnique;
    QLabel *lblCreation;
    QLabel *lblEnCours;
    QLabel *lblParent;
    QLabel *lblEleve;
    QProgressBar *pbParent;
    QProgressBar *pbEleve;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Charge();
    TParentTempo *NouveauTempo(TEleve *eleve, const QString &nom, const QString &prenom, int parentId);
    void AjouteCandidat(TParentTempo *tempo, const QString &nomResponsable, const QString &adresse);
    QTreeWidgetItem *AjouteGroupe(TParentTempo *tempo, const QString &texte, const QString &adresse);
    void AjouteEleveGroupe(QTreeWidgetItem *groupe, TEleve *eleve, const QString &adresse);
    void MajTermine();
    bool Ecrit();

    TEcole *m_ecole = nullptr;
    TParents *m_comptes = nullptr;
    TParentsEleves *m_liens = nullptr;
    bool m_termine = false;
    bool m_coche = false; // a group's tick being passed to its pupils
    std::vector<std::unique_ptr<TParentTempo>> m_tempos;
    // "Délier" work kept here until Finish: the first-responsable links to
    // delete, those of them that were active (to be reported as deleted),
    // and the accounts of emptied groups, to deactivate.
    QList<TParentEleve *> m_liensADetruire;
    QStringList m_liensRetires;
    QList<TParent *> m_comptesAFermer;
};
