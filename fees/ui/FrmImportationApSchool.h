#pragma once

#include "fees/ImportApSchool.h"

#include <QWidget>
#include <memory>
#include <vector>

class QCheckBox;
class QDateEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class TEcole;
class TRapportListe;

// "Importation AP School": reads the ApSchool export, matches its persons to
// the year's pupils and staff and transfers their meal balances and card
// numbers (fees/ImportApSchool.h).
class TFrmImportApSchool : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmImportApSchool(QWidget *parent = nullptr);

    void SetEcole(TEcole *ecole);
    // Reads `chemin`; the open button asks for it first.
    void LoadFile(const QString &chemin);
    void Transfer();
    const std::vector<TLigneApSchool> &Lignes() const { return m_lignes; }
    // The list of the unidentified pupils (or staff members) whose balance is
    // not zero, as the print request (6026) previews it; null when empty.
    std::unique_ptr<TRapportListe> PrepareNonIdentifies(bool personnel);

    QPushButton *btnOuvrirFichier;
    QPushButton *btnTranferer;
    QDateEdit *dtpDateTransfert;
    QCheckBox *chkEleves;
    QCheckBox *chkPersonnel;
    QCheckBox *chkSoldesNegatifs;
    QCheckBox *chkRechercheNom;
    QCheckBox *chkIgnorerZero;
    QPlainTextEdit *memoStatut;
    QTreeWidget *ListView1;
    QTreeWidget *ListView2; // hidden: the printed list

protected:
    void showEvent(QShowEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    void btnOuvrirFichierClick();
    void FormShow();
    TOptionsApSchool Options() const;

    TEcole *m_ecole = nullptr;
    std::vector<TLigneApSchool> m_lignes;
    QTreeWidget *m_arbreRapport = nullptr; // the report's data tree
    bool m_montre = false;
};

// The "Importation AP School" item of the main window's menu.
void InstallImportApSchoolCommand();
