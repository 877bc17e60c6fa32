#pragma once

#include <QStringList>
#include <QWidget>
#include <memory>

class QFrame;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TEcole;
class TMatiereClasse;
class TMatiereModule;
class TStringGrid;

// The modules of the class subjects of the current year: their titles and
// weights, typed, pasted from a spreadsheet or copied from last year; driven
// by the administration toolbar (6030 edit, 6032 save).
class TFrmGestionModule : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmGestionModule(QWidget *parent = nullptr);
    ~TFrmGestionModule() override;

    enum : int { kColNumero = 0, kColIntitule = 1, kColPonderation = 2 };

    void FormShow();
    // True when the window may close (the question answered).
    bool FormClose();
    void FillTree();
    void treeGrilleQualifianteChange(QTreeWidgetItem *noeud);
    void ShowModules();
    void StoreRow(int ligne);
    void btnCollerClick();
    // The paste of `texte` as if it were the clipboard's.
    void ColleTexte(const QString &texte);
    void PNGButton1Click();
    void Panel7Click();
    void Panel6MouseDown();

    void Modifier();
    void Enregistrer();

    TEcole *Ecole() const { return m_ecole.get(); }
    bool LectureSeule() const { return m_lectureSeule; }
    // The class subject a node carries; null for a class node.
    static TMatiereClasse *NodeMatiereClasse(const QTreeWidgetItem *noeud);
    const QStringList &Anomalies() const { return m_anomalies; }

    QLabel *lblTitreArbre;
    QTreeWidget *treeGrilleQualifiante;
    QFrame *Panel7;
    QPushButton *btnColler;
    QPushButton *PNGButton1;
    QFrame *Panel6;
    TStringGrid *grdEpreuve;
    QTreeWidget *ListViewErreur;

protected:
    void customEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void EntreLectureSeule(bool lectureSeule);
    void ImprimeAnomalies();

    std::unique_ptr<TEcole> m_ecole;
    bool m_lectureSeule = true;
    QStringList m_anomalies;
};

// The main window's "btnGestionModule" command.
void RegisterGestionModuleCommand();
