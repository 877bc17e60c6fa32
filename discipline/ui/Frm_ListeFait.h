#pragma once

#include <QWidget>
#include <memory>

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QTableWidget;
class TFaitCommis;
class TListeFaitsCommis;

// "Gestion des faits": the categories of committed facts and their kinds
// that the behaviour-report wizard offers, driven by the administration
// toolbar (6029 new, 6030 edit, 6031 delete, 6032 save, 6033 cancel).
class TFrmListeFait : public QWidget
{
    Q_OBJECT

public:
    enum TModeEdition { ModeEdition = 0, ModeNouveau = 1, ModeAucun = 2 };

    explicit TFrmListeFait(QWidget *parent = nullptr);
    ~TFrmListeFait() override;

    void InitParam();
    void DisplayHyperGrid(TListeFaitsCommis &liste);
    void RefreshGrid(int categorie);
    int TotalFaitsEnfant(const TFaitCommis *categorie) const;
    void grdFaitsEnterRow(int ligne);
    void OnNew();
    void OnEdit();
    void OnDelete();
    void OnSave();
    void OnCancel();

    TListeFaitsCommis *Liste() const { return m_liste.get(); }
    TFaitCommis *FaitSelectionne() const { return m_fait; }
    int Mode() const { return m_mode; }

    QTableWidget *grdFaits;
    QComboBox *cmbCategorie;
    QPlainTextEdit *memoLibelle;
    QCheckBox *cbAffichage;

protected:
    void customEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void Desactive();
    void Relit();

    std::unique_ptr<TListeFaitsCommis> m_liste;
    TFaitCommis *m_fait = nullptr;
    int m_mode = ModeAucun;
};

// "Liste des faits disciplinaires" of the "Discipline" tab.
void InstallListeFaitCommand();
