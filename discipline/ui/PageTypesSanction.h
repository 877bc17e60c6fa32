#pragma once

#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

inline const QString kTitrePageTypesSanction = QStringLiteral("Types de sanction");

// The "Types de sanction" page of the school parameters: the sanction types
// and their families, each button writing at once.
class TPageTypesSanction : public QWidget
{
public:
    explicit TPageTypesSanction(QWidget *parent = nullptr);

    QTreeWidget *lvTypesSanction;
    QLineEdit *edLibelleSanction;
    QComboBox *cmbFamilleSanction; // its first entry is no family
    QPushButton *btnAjouterTypeSanction;
    QPushButton *btnModifierTypeSanction;
    QPushButton *btnSupprimerTypeSanction;

private:
    void Remplit(const QString &selection);
    QString LibelleSelectionne() const;
    void AfficheSelection();
    void Enregistre(const QString &ancien);
    void Supprime();
};

void InstallParamTypesSanction();
