#pragma once

#include <QWidget>
#include <array>
#include <memory>

class QLineEdit;
class QPushButton;
class QTreeWidget;
class TOrganisme;
class TOrganismes;

inline const QString kTitrePageOrganismes = QStringLiteral("Organismes extérieurs");

// The "Organismes extérieurs" page of the school parameters: the bodies a
// pupil's record may name as its payer, each button writing at once.
class TPageOrganismes : public QWidget
{
public:
    // Null `organismes`: the page reads its own collection.
    explicit TPageOrganismes(TOrganismes *organismes, QWidget *parent = nullptr);
    ~TPageOrganismes() override;

    QTreeWidget *lvOrganismes;
    QLineEdit *edNomOrganisme;
    QLineEdit *edAdresseOrganisme;
    QLineEdit *edNumeroOrganisme;
    QLineEdit *edBoiteOrganisme;
    QLineEdit *edCodePostalOrganisme;
    QLineEdit *edLocaliteOrganisme;
    QLineEdit *edPaysOrganisme;
    QLineEdit *edTelephoneOrganisme;
    QLineEdit *edContactOrganisme;
    QPushButton *btnAjouterOrganisme;
    QPushButton *btnModifierOrganisme;
    QPushButton *btnSupprimerOrganisme;

private:
    void Remplit(int selection);
    void AfficheSelection();
    TOrganisme Saisie() const;
    void Enregistre(int id);
    void Supprime();

    // The edits in the order of kColonnesOrganisme.
    std::array<QLineEdit *, 9> m_edits;
    std::unique_ptr<TOrganismes> m_propres;
    TOrganismes *m_organismes;
};

// Adds the page to the parameters window, over the year's bodies when the
// main window holds a year.
void InstallParamOrganismes();
