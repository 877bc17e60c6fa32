#pragma once

#include "discipline/LettresSanction.h"
#include "documents/MatriceFastRepport.h"
#include "documents/ui/Frm_EnvoiMailGenerique.h"

#include <QList>
#include <QString>
#include <memory>

class QTemporaryDir;
class TEcole;

// The mail body of a discipline letter: the body template with the pupil's
// name, "à la discipline" and the direction's signature, as RTF.
QByteArray CorpsMailLettreDiscipline(const QString &nomPrenomEleve);
// The PDF file's name from the document's title: without folder parts or
// characters a file name cannot hold; "document" when nothing is left.
QString NomFichierLettre(const QString &titre);
// Empty when `chemin` is a readable PDF, else the French reason.
QString VerifiePdfLettre(const QString &chemin);

// "Envoyer un courrier électronique" for discipline letters: each letter
// made into a PDF by the printing library and sent as the attachment of its
// own mail to the responsable it names. The run is the generic mail
// window's; a sent letter is logged for its pupil with its sanction's letter
// date.
class TFrmEnvoiMailFastRepport : public TFrmEnvoiMailGenerique
{
public:
    explicit TFrmEnvoiMailFastRepport(QWidget *parent = nullptr);
    ~TFrmEnvoiMailFastRepport() override;

    // Keeps the letters that name an address.
    void Init(const QList<TLettreSanction> &records, const QList<TRepportDocument> &models, TEcole *ecole,
              bool logging, const QString &documentTitle);
    void LoadRecipients();
    void SendAll();
    void Preview();

    const QList<TLettreSanction> &Records() const { return m_lettres; }

    QFrame *PanProgression;
    QPushButton *btnPrevisualisation;
    QLabel *lblAction;

private:
    TPieceJointeMail PrepareLettre(const QTreeWidgetItem *noeud);
    void LettreTerminee(const QTreeWidgetItem *noeud, const TPieceJointeMail &piece, const QString &erreur);
    const TLettreSanction *LettreDuNoeud(const QTreeWidgetItem *noeud) const;

    std::unique_ptr<QTreeWidget> m_arbre;
    QList<TLettreSanction> m_lettres;
    QList<TRepportDocument> m_modeles;
    TEcole *m_ecole = nullptr;
    bool m_journal = false;
    QString m_titre;
    std::unique_ptr<QTemporaryDir> m_dossier;
    std::unique_ptr<TdmMatriceFastRepport> m_pont;
};
