#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TClasse;
class TEcole;

// The class passage page of the enrolment wizard: the pupils of one year
// moved into classes of the next on two trees, written at Finish.
class TPagePassage : public QWidget
{
    Q_OBJECT
public:
    // Asks for a new class (class code, grid code, sub-class); false when
    // cancelled. Installed by the library that owns the class creation
    // dialog.
    using TDemandeNouvelleClasse =
        std::function<bool(QWidget *parent, QString &classeCode, QString &grilleCode, QString &sousClasse)>;

    explicit TPagePassage(QWidget *parent = nullptr);
    ~TPagePassage() override;

    static void SetDemandeNouvelleClasse(TDemandeNouvelleClasse demande);

    // Builds the two years and trees once (until Transfere or Oublie).
    void Prepare(int anneeAffichee);
    // Writes the moves; true when done (years freed, trees emptied).
    bool Transfere();
    // Frees the years and empties the trees.
    void Oublie();

    bool IsPrepare() const { return m_ancienne != nullptr; }
    // The moved mark of a pupil node of the new tree (the font only shows it).
    static bool IsDeplace(const QTreeWidgetItem *noeud);
    int AnneeAncienne() const { return m_anneeAncienne; }
    int AnneeNouvelle() const { return m_anneeNouvelle; }

    QTreeWidget *treeOld = nullptr;
    QTreeWidget *treeNew = nullptr;
    QLabel *lblOld = nullptr;
    QLabel *lblNew = nullptr;
    QPushButton *Button3 = nullptr; // ">>"
    QPushButton *Button5 = nullptr; // "<<"
    QPushButton *Button2 = nullptr; // "Créer une nouvelle classe"

public:
    void Button3Click();
    void Button5Click();
    void Button2Click();

private:
    void AjouteSitesManquants();
    std::unique_ptr<TEcole> m_ancienne;
    std::unique_ptr<TEcole> m_nouvelle;
    // Classes created on the page: they live as long as the trees.
    std::vector<std::unique_ptr<TClasse>> m_classesCreees;
    int m_anneeAncienne = 0;
    int m_anneeNouvelle = 0;
    int m_anneeAffichee = 0;
};

// The body of the year closing page.
class TPageCloture : public QWidget
{
    Q_OBJECT
public:
    explicit TPageCloture(QWidget *parent = nullptr);

    QLabel *lblActions = nullptr;
    QLabel *lblCompteurs = nullptr;
    QLabel *lblSortie = nullptr;
    QLabel *lblActivation = nullptr;
    QLabel *lblTerminer = nullptr;

    // Right, date guard, question, closing in one transaction, end message
    // and 6039 with the new year to every window. True when the year was
    // closed.
    bool Cloture();
};
