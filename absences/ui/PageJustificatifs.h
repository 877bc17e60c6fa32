#pragma once

#include <QWidget>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class TModeleJustificatifs;
struct TSaisieJustificatif;

inline const QString kTitrePageJustificatifs = QStringLiteral("Justificatifs");

// The "Justificatifs" page of the school parameters: the school's
// justification models, each button writing at once.
class TPageJustificatifs : public QWidget
{
public:
    // Null `modeles`: the page reads its own collection.
    explicit TPageJustificatifs(TModeleJustificatifs *modeles, QWidget *parent = nullptr);
    ~TPageJustificatifs() override;

    QTreeWidget *lvJustificatifs;
    QLineEdit *edLibelleJustificatif;
    QLineEdit *edCodeJustificatif;
    QComboBox *cmbTypeJustificatif;
    QCheckBox *chkValideJustificatif;
    QCheckBox *chkNumeroteJustificatif;
    QCheckBox *chkFondamentalJustificatif;
    QPushButton *btnAjouterJustificatif;
    QPushButton *btnModifierJustificatif;
    QPushButton *btnObsoleteJustificatif;
    QPushButton *btnSupprimerJustificatif;

private:
    void Remplit(int selection);
    int IdSelectionne() const;
    void AfficheSelection();
    TSaisieJustificatif Saisie(int id) const;
    void Ajoute();
    void Modifie();
    void BasculeObsolete();
    void Supprime();

    std::unique_ptr<TModeleJustificatifs> m_propres;
    TModeleJustificatifs *m_modeles;
};

// Adds the page to the parameters window, over the year's models when the
// main window holds a year.
void InstallParamJustificatifs();
