// The manager's notices and letters: through the school's document models
// and the printing library, or the page printer's letters; and by e-mail.
#include "discipline/ui/Frm_GestionSanction4.h"

#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "discipline/LettresSanction.h"
#include "discipline/ui/Frm_EnvoiMailFastRepport.h"
#include "documents/Class_DocUsers.h"
#include "documents/MatriceFastRepport.h"
#include "documents/ui/ApercuLetters.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/TMemTable.h"
#include "platform/report/ui/Frm_Apercu.h"

#include <QComboBox>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// Turns the ticked rows of the grid into letters, on paper or by e-mail. Both entry points start
// from LignesCochees and refuse more than 40 ticked nodes. Where school models are used,
// ModelesLettresGestion must find each requested model before BuildLetterRecords fills the
// letters. The other print route copies its rows into the module's shared report table and prints
// them through a preview window. On paper, a sending is recorded after the user confirms it.
// LoadSanctions comes last, once the row pointers are no longer needed.
constexpr int kMaxLettresGestion = 40;

// `manquants` is empty exactly when every requested id was found, so callers test it before they
// rely on `modeles`, which keeps the order of the ids.
struct TModelesGestion
{
    QList<TModeleLettre> modeles;
    QString manquants;
};

// The models by number; the missing ones named in one message.
TModelesGestion ModelesLettresGestion(TEcole *ecole, const QList<int> &ids)
{
    // These names serve the message about missing models; a model that is found brings its own
    // Libelle.
    static const QHash<int, QString> noms = {{kModeleBilletRetenue, QStringLiteral("Billet de retenue")},
                                             {kModeleLettreRetenue, QStringLiteral("Lettre de retenue")},
                                             {kModeleLettreRenvoi, QStringLiteral("Lettre de renvoi")}};
    TModelesGestion r;
    QStringList absents;
    // Without a school or its documents each id counts as missing, so the caller shows the message
    // instead of using a null pointer.
    TDocUsers *docs = ecole ? ecole->GetDocUsers() : nullptr;
    for (int id : ids) {
        TDocUser *d = docs ? docs->FindById(id) : nullptr;
        if (!d) {
            absents << QStringLiteral("« %1 » (n° %2)").arg(noms.value(id)).arg(id);
            continue;
        }
        r.modeles.append({id, d->Libelle, d->GetContent(), d->Adresse});
    }
    if (!absents.isEmpty())
        r.manquants = (absents.size() == 1 ? QStringLiteral("Le modèle de document ")
                                           : QStringLiteral("Les modèles de document ")) +
                      absents.join(QStringLiteral(", ")) +
                      (absents.size() == 1 ? QStringLiteral(" est introuvable")
                                           : QStringLiteral(" sont introuvables")) +
                      QStringLiteral(" dans les documents de l'école : rien n'est imprimé.");
    return r;
}

// Keeps the order of the models, so a document's position equals the index given to
// BuildLetterRecords for its letters.
QList<TRepportDocument> DocumentsLettresGestion(const QList<TModeleLettre> &modeles)
{
    QList<TRepportDocument> docs;
    for (const TModeleLettre &m : modeles)
        docs.append({m.Libelle, m.Contenu});
    return docs;
}

// One sending per letter, with no merging by sanction.
QList<TEnvoiLettre> EnvoisLettresGestion(const QList<TLettreSanction> &lettres)
{
    QList<TEnvoiLettre> envois;
    for (const TLettreSanction &l : lettres)
        envois.append({l.EleveId, l.FaitId, l.SanctionId, l.TexteSuivi});
    return envois;
}

// Replaces the table's whole content with one record per letter row. A field the table doesn't
// have is skipped, so the rows may carry more fields than the table.
void RemplitRapportGestion(TMemTable &rapport, const QList<TLigneLettre> &lignes)
{
    rapport.EmptyDataSet();
    for (const TLigneLettre &l : lignes) {
        rapport.Append();
        for (const TAttributLettre &c : l.Champs)
            if (rapport.FieldIndex(c.Nom) >= 0)
                rapport.SetValue(c.Nom, c.Valeur);
        rapport.Post();
    }
}

} // namespace

// Walks the whole tree, children included. A ticked node without a day behind it raises the count
// but adds no row: one ticked site row with three ticked days gives `coches` 4 and three rows.
QList<const TLigneGestionSanction *> TFrmGestionSanction4::LignesCochees(int *coches) const
{
    QList<const TLigneGestionSanction *> lignes;
    int n = 0;
    for (QTreeWidgetItemIterator it(DCTreeGrid1); *it; ++it) {
        // A partially checked node is not counted as ticked.
        if (!((*it)->flags() & Qt::ItemIsUserCheckable) || (*it)->checkState(0) != Qt::Checked)
            continue;
        ++n;
        if (const TLigneGestionSanction *l = LigneDuNoeud(*it))
            lignes << l;
    }
    if (coches)
        *coches = n;
    return lignes;
}

void TFrmGestionSanction4::ImprimeLettresGestion(int kind)
{
    int coches = 0;
    const QList<const TLigneGestionSanction *> lignes = LignesCochees(&coches);
    // The limit applies to nodes, not days: 39 days and 2 site rows make 41 and are refused, while
    // exactly 40 pass. The message spells out the 40, so it must change together with the
    // constant.
    if (coches > kMaxLettresGestion) {
        ShowWarning(QStringLiteral("Vous ne pouvez pas sélectionner plus de 40 éléments dans la liste."));
        return;
    }
    // The displayed text of the combo is the key compared below, so rewording its entries would
    // change which letters are printed.
    const QString famille = cmbFamilleSanction->currentText();

    if (GlobalParams.PRJ_DOCBIS) {
        if (coches == 0) {
            ShowWarning(QStringLiteral("Veuillez cocher un ou plusieurs élèves dans la liste."));
            return;
        }
        if (DCTreeGrid1->topLevelItemCount() == 0) {
            ShowInfo(QStringLiteral("Aucune information à imprimer !"));
            return;
        }
        // Indexed by `kind`; kind 0 asks for two models, the slip first and then the letter. The
        // range test below must stay ahead of `at(kind)`.
        static const QList<QList<int>> parKind = {{kModeleBilletRetenue, kModeleLettreRetenue},
                                                  {kModeleBilletRetenue},
                                                  {kModeleLettreRetenue},
                                                  {kModeleLettreRenvoi}};
        if (kind < 0 || kind >= parKind.size())
            return;
        const TModelesGestion m = ModelesLettresGestion(m_ecole, parKind.at(kind));
        if (!m.manquants.isEmpty()) {
            ShowWarning(m.manquants);
            return;
        }
        // The same list is passed for each model: with kind 0, the slips are built with index 0
        // and the letters with index 1.
        QList<TLettreSanction> lettres;
        QString titre;
        for (int i = 0; i < m.modeles.size(); ++i) {
            const TModeleLettre &modele = m.modeles.at(i);
            const bool billet = modele.Id == kModeleBilletRetenue;
            BuildLetterRecords(m_ecole, lignes, lettres, kCanalCourrier, billet, i, modele.Libelle, modele);
        }
        // `first()` can be called here because each entry of parKind holds at least one id and
        // none of them was missing.
        titre = kind == 0 ? QStringLiteral("Documents disciplinaires") : m.modeles.first().Libelle;
        if (lettres.isEmpty()) {
            ShowInfo(QStringLiteral("Aucune information à imprimer !"));
            return;
        }
        bool montre = false;
        // If the printing library throws, the method stops here, so no sending is offered for
        // recording.
        try {
            TdmMatriceFastRepport pont;
            montre =
                pont.ExecuteRepport(titre, LignesDonneesLettres(lettres), DocumentsLettresGestion(m.modeles),
                                    kModeleDocumentUtilisateur, kRepportImpression);
        } catch (const Exception &e) {
            ShowError(e.Message());
            return;
        }
        // Nothing went to the library: nothing to note.
        if (!montre)
            return;
        if (AskConfirmation(
                QStringLiteral("Voulez-vous ajouter au suivi scolaire l'envoi de ces documents ?"))) {
            // A failed recording is shown to the user, and the list is still read again
            // afterwards, as it is when the user declines.
            try {
                EnregistreEnvoiLettres(m_ecole, EnvoisLettresGestion(lettres), kCanalCourrier, Clock::Now());
            } catch (const Exception &e) {
                ShowError(e.Message());
            }
        }
        LoadSanctions();
        return;
    }

    // The page printer's letters.
    TMemTable &rapport = ComposantModule().cdsRapport();
    rapport.EmptyDataSet();
    if (DCTreeGrid1->topLevelItemCount() == 0) {
        ShowInfo(QStringLiteral("Aucune information à imprimer !"));
        return;
    }
    int trouvees = 0;
    const QList<TLigneLettre> rows = LignesLettresPageImprimante(m_ecole, lignes, &trouvees);
    if (famille != QLatin1String("Punition") && rows.isEmpty()) {
        ShowWarning(QStringLiteral("Vous devez au préalable cocher un ou plusieurs élèves dans la liste"));
        return;
    }
    // This only warns; printing goes on with the rows that were built.
    if (trouvees == 0)
        ShowWarning(QStringLiteral(
            "Une sanction est manquante. La date du courrier ne sera pas mémorisé dans Quio."));
    RemplitRapportGestion(rapport, rows);
    // One row flagged SansDateCourrier is enough for the recording to be offered after printing.
    bool sansDate = false;
    for (const TLigneLettre &r : rows)
        sansDate = sansDate || r.SansDateCourrier;

    TFrmApercu apercu(this);
    apercu.BeginPrintJob(1, 0);
    // For "Retenue", kind 0 prints both documents, 1 the slips alone and 2 the letters alone.
    // "Renvoi" ignores the kind.
    const bool billets = famille == QLatin1String("Retenue") && (kind == 0 || kind == 1);
    const bool lettresRetenue = famille == QLatin1String("Retenue") && (kind == 0 || kind == 2);
    if (famille == QLatin1String("Renvoi")) {
        PrintUserDocument(apercu, QStringLiteral("LETRENPAR"), rapport, false, true);
    } else {
        if (billets)
            PrintUserDocument(apercu, QStringLiteral("BILLETRETE"), rapport, false, false);
        // The fourth argument is true when the slips came before in the same job, and false when
        // this letter opens it.
        if (lettresRetenue)
            PrintUserDocument(apercu, QStringLiteral("LETRETPAR"), rapport, billets, true);
    }
    apercu.EndPrintJob();
    apercu.resize(800, 600);
    ShowModal(apercu);

    // Printed() is read once the preview has closed, so a preview closed without printing raises
    // no question.
    if (sansDate && apercu.Printed() &&
        AskConfirmation(QStringLiteral("Voulez-vous valider l'envoi de ces documents ?"))) {
        QList<TEnvoiLettre> envois;
        // Several rows may share a sanction, which is recorded once: two rows with SanctionId 12
        // give one pass, though that pass still adds two sendings when both slip and letter were
        // printed.
        QSet<int> vues;
        for (const TLigneLettre &r : rows) {
            if (vues.contains(r.SanctionId))
                continue;
            vues.insert(r.SanctionId);
            // Captures the current row by reference, so it must not outlive this turn of the loop.
            auto texte = [&r](const QString &titre) -> QString {
                return TexteSuiviLettre(titre, r.DateFait);
            };
            if (famille == QLatin1String("Renvoi")) {
                envois.append({r.EleveId, r.FaitId, r.SanctionId,
                               texte(QStringLiteral("Lettre d'exclusion aux parents"))});
            } else {
                if (billets)
                    envois.append({r.EleveId, r.FaitId, r.SanctionId,
                                   texte(QStringLiteral("Billet de retenue à l'élève"))});
                if (lettresRetenue)
                    envois.append({r.EleveId, r.FaitId, r.SanctionId,
                                   texte(QStringLiteral("Lettre de retenue aux parents"))});
            }
        }
        try {
            EnregistreEnvoiLettres(m_ecole, envois, kCanalCourrier, Clock::Now());
        } catch (const Exception &e) {
            ShowError(e.Message());
        }
    }
    rapport.EmptyDataSet();
    LoadSanctions();
}

// Sends one model, chosen by the family; a family other than "Retenue" or "Renvoi" ends the method
// without a message. This method records no sending itself.
void TFrmGestionSanction4::OnSendByMail()
{
    int coches = 0;
    const QList<const TLigneGestionSanction *> lignes = LignesCochees(&coches);
    if (coches == 0) {
        ShowWarning(QStringLiteral("Veuillez cocher un ou plusieurs élèves dans la liste."));
        return;
    }
    if (coches > kMaxLettresGestion) {
        ShowWarning(QStringLiteral("Vous ne pouvez pas sélectionner plus de 40 éléments dans la liste."));
        return;
    }
    const QString famille = cmbFamilleSanction->currentText();
    int id = 0;
    QString titre;
    if (famille == QLatin1String("Retenue")) {
        id = kModeleLettreRetenue;
        titre = QStringLiteral("Lettre de retenue");
    } else if (famille == QLatin1String("Renvoi")) {
        id = kModeleLettreRenvoi;
        titre = QStringLiteral("Lettre de renvoi");
    } else {
        return;
    }
    const TModelesGestion m = ModelesLettresGestion(m_ecole, {id});
    if (!m.manquants.isEmpty()) {
        ShowWarning(m.manquants);
        return;
    }
    QList<TLettreSanction> lettres;
    // With a single document the index is 0, and the slip flag is false since both models are
    // letters. The channel is mail here, where the print route passes kCanalCourrier.
    BuildLetterRecords(m_ecole, lignes, lettres, kCanalMail, false, 0, titre, m.modeles.first());
    TFrmEnvoiMailFastRepport fenetre(this);
    // Init hands over the letters and documents before LoadRecipients runs, and both come before
    // the window is shown.
    fenetre.Init(lettres, DocumentsLettresGestion(m.modeles), m_ecole, true, m.modeles.first().Libelle);
    fenetre.LoadRecipients();
    ShowModal(fenetre);
    LoadSanctions();
}
