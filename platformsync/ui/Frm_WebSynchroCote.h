#pragma once

#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;
class QTreeWidget;
class TEcole;
class TFrmMain;
class TFrmSynchronisationAutomatique;
struct TComparaisonCotes;

// The technician's grade comparison with the platform: fetch the platform's
// grade file, open it, compare it with the report cards (blank local values
// filled), and confirm the synchronisation to the platform.
class TFrmWebSynchroCote : public QWidget
{
public:
    explicit TFrmWebSynchroCote(QWidget *parent = nullptr);
    ~TFrmWebSynchroCote() override;

    void Init(TEcole *ecole);

    void Button6Click(); // "Get Fichier"
    void Button3Click(); // "Ouverture Fichier"
    void Button9Click(); // "Confirm OK"
    // The comparison of a chosen file (the dialog's answer).
    void ImportePoints(const QString &chemin);

    // The file-open dialog, replaced by the tests.
    std::function<QString(const QString &dossier)> ChoixFichier;
    // Which engine the window uses (the tests give theirs).
    std::function<std::unique_ptr<TFrmSynchronisationAutomatique>()> CreeMoteur;

    QPushButton *Button6;
    QPushButton *Button3;
    QPushButton *Button9;
    QPlainTextEdit *MemoProgression; // not displayed
    QTreeWidget *ListView1;
    QPlainTextEdit *MemoDifferences;
    QPlainTextEdit *MemoEcrites;
    QTextEdit *MemoStatistiques;
    QString FichierChoisi;

private:
    TFrmSynchronisationAutomatique &Moteur();
    void Affiche(const TComparaisonCotes &r);

    TEcole *m_ecole = nullptr;
    std::unique_ptr<TFrmSynchronisationAutomatique> m_moteur;
};

// The two technician entries of the main window's maintenance menu.
void InstallOutilsTechnicienPlateforme();
