/*
 * Declares a widget that sorts pupils' results into two trees on two tabs, one for those not
 * published and one for those published, for the session chosen in a combo box. The buttons act on
 * a selection that is handed on as a list of TSelectionResultat, and the three delete actions
 * share one private method that takes the channel. Init gives the school the form works on.
 */
#pragma once

#include "platformsync/PublicationResultats.h"

#include <QList>
#include <QWidget>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TEcole;
class TEleve;
class TFrmInProgress;
class TFrmMain;

// "Publication des résultats de délibérations": the councils' decisions
// told to the families on the platform, by SMS or by mail, and the dates
// each pupil and class got them, per session. The rules are those of
// platformsync/PublicationResultats.
class TFrmSynchroResultat : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmSynchroResultat(QWidget *parent = nullptr);
    ~TFrmSynchroResultat() override;

    void Init(TEcole *ecole);
    TEcole *Ecole() const { return m_ecole; }
    int Session() const; // 1 or 2
    // Tests replace the mail sender (the school's SMTP by default).
    void SetEnvoiMail(TEnvoiMailResultat envoi) { m_envoiMail = std::move(envoi); }

    QLabel *lblTitre;
    QToolButton *btnMail;
    QToolButton *btnPublication;
    QToolButton *btnSms;
    QComboBox *cmbSession;
    QTabWidget *pageSynhcroResultat;
    QWidget *tabNonPublier;
    QWidget *tabPublier;
    QTreeWidget *tvNonPublier;
    QTreeWidget *tvPublier;
    QPushButton *btnSelectAll;
    QPushButton *btnSelectNone;
    QPushButton *btnAllCheckAcces;
    QPushButton *btnAllUnCheckAcces;
    QMenu *mnuPublier;
    QAction *BtnDeleteDateSms;
    QAction *BtnDeleteDateMail;
    QAction *BtnDeleteDateZev;

    // Static, so they read the tree item alone and need no form instance.
    static TEleve *EleveDe(const QTreeWidgetItem *item);
    static TClasse *ClasseDe(const QTreeWidgetItem *item);

public Q_SLOTS:
    void FormShow();
    void Refresh();
    void cmbSessionChange(int index);
    void btnPublicationClick();
    void btnSmsClick();
    void btnMailClick();
    void btnSelectAllClick();
    void btnSelectNoneClick();
    void btnAllCheckAccesClick();
    void btnAllUnCheckAccesClick();
    void tvPublierChange();
    void BtnDeleteDateSmsClick();
    void BtnDeleteDateMailClick();
    void BtnDeleteDateZevClick();

protected:
    // Qt delivers events of the user-defined types here, QEvent::User and above.
    void customEvent(QEvent *event) override;

private:
    void RemplitArbre(QTreeWidget *arbre, bool publies);
    // Returned by value: the caller keeps its own list, whatever happens to the trees afterwards.
    QList<TSelectionResultat> Selection() const;
    QTreeWidget *ArbreAffiche() const;
    void Termine(TCanalResultat canal, const QList<TSelectionResultat> &selection,
                 const TResultatPublication &resultat);
    void DeleteDate(TCanalResultat canal);
    bool Progression(int position, int total, const QString &classe, const QString &eleve);
    void FermeProgression();

    // Null from construction, and Ecole() hands it out unchecked, so callers must allow for null.
    TEcole *m_ecole = nullptr;
    bool m_sessionChoisie = false;
    bool m_coche = false;
    // Filled by SetEnvoiMail, which moves the given sender in; default-constructed otherwise.
    TEnvoiMailResultat m_envoiMail;
    TFrmInProgress *m_progression = nullptr;
};

void OuvreSynchroResultat(TFrmMain &main);
