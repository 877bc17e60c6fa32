/*
 * Turns the first report-card period of first-year common-core pupils into XML and hands it to the
 * report engine. ImprimeSelectionTroncCommun wraps the lines that GenereXML collects, one element
 * per pupil, and gives the images along with them. The rows of a card are first paired with the
 * units of the evaluation grid by ChargeUnitesTroncCommun, then written out. Besides printing, the
 * code converts between letters and levels, explains why a pupil has no card to show, and saves
 * the comments of a period.
 */
#include "reportcard/BulletinTroncCommun.h"

#include "core/ConstantLists.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/base/MarkupRoutines.h"
#include "core/base/Messages.h"
#include "documents/MatriceFastRepport.h"
#include "model/evaluation/Class_BulletinEleveMatiereDetails.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_GrillesEvaluations.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <QCoreApplication>

const QString kNomRapportTroncCommun = QStringLiteral("Bulletin Tronc Commun - S1");

namespace {

// Exceeded, acquired, in progress, not acquired: levels 4, 1, 2, 3.
constexpr const char *kLettresBVJO[] = {"", "V", "J", "O", "B"};
// The level is the index, so slot 0 is only a filler. "B" is level 1 here but level 4 in the other
// table: a letter means nothing without its scale.
constexpr const char *kLettresABCD[] = {"", "B", "C", "D", "A"};

// The pupil's card, or null when he has none (no definition for his grid,
// or no card of it).
TBulletinEleve *BulletinTroncCommunOuNul(TEleve &eleve)
{
    // Only these two exceptions mean "no card"; anything else, such as a database error, still
    // reaches the caller.
    try {
        return eleve.GetBulletin();
    } catch (const ENoBulletinEleve &) {
        return nullptr;
    } catch (const ENoModeleBulletinAssigned &) {
        return nullptr;
    }
}

// The first period in the list's own order, whatever its number; null when there is no list or it
// is empty.
TBulletinElevePeriode *PremierePeriodeTroncCommun(TBulletinEleve &bulletin)
{
    TBulletinElevePeriodes *periodes = bulletin.GetPeriodes();
    return periodes && periodes->Count() > 0 ? periodes->GetItem(0) : nullptr;
}

// One attribute line: the name, "=" and the value quoted and escaped.
QString AttributTC(const QString &nom, const QString &valeur)
{
    return nom + QLatin1Char('=') + QuoteXmlAttribute(valeur);
}

// Gives "A / B" when both teachers are set, the one name when only one is, and an empty text when
// there is none.
QString TitulairesTroncCommun(TEleve &eleve)
{
    const TProfesseur *titulaire = eleve.GetTitulaire();
    const TProfesseur *cotitulaire = eleve.GetCotitulaire();
    if (titulaire && cotitulaire)
        return titulaire->GetDisplayName() + QStringLiteral(" / ") + cotitulaire->GetDisplayName();
    if (titulaire)
        return titulaire->GetDisplayName();
    return cotitulaire ? cotitulaire->GetDisplayName() : QString();
}

// The name and first name go out twice, under two attribute names each. A pupil without a linked
// class object gets his class code in place of the label.
void AjouteEleveTroncCommun(QStringList &l, TEleve &eleve)
{
    l << AttributTC(QStringLiteral("NomEleve"), eleve.NOM)
      << AttributTC(QStringLiteral("PrenomEleve"), eleve.PRENOM)
      << AttributTC(QStringLiteral("Nom"), eleve.NOM) << AttributTC(QStringLiteral("Prenom"), eleve.PRENOM)
      << AttributTC(QStringLiteral("Classe"), eleve.Classe ? eleve.Classe->GetLibelle() : eleve.CLASSE_CODE)
      << AttributTC(QStringLiteral("EleveID"), QString::number(eleve.ELEVE_ID));
}

void AjouteResponsableTroncCommun(QStringList &l, TEleve &eleve)
{
    const tAdresseEleve adresse = eleve.GetAdresse();
    l << AttributTC(QStringLiteral("NomResponsable"), adresse.NomDestinataire)
      // Written so by the files the printing templates were made from.
      << QStringLiteral("PrenomResponsable =") + QuoteXmlAttribute(adresse.PrenomDestinataire)
      << AttributTC(QStringLiteral("Adresse"), eleve.GetAdresseResponsable1())
      << AttributTC(QStringLiteral("CodePostal"), adresse.CODE_POSTAL)
      << AttributTC(QStringLiteral("Localite"), adresse.LOCALITE)
      << AttributTC(QStringLiteral("Pays"), adresse.LIBELLE_PAYS)
      << AttributTC(QStringLiteral("MailResponsable"), adresse.MAIL)
      << AttributTC(QStringLiteral("CiviliteResponsable"), Titres.value(adresse.RESPONSABLE1_CIVILITE));
}

// Writes one Matiere element with its Unite children. The start tag is left open until the ">"
// line, so a new attribute must go before it. matiere.Ligne must not be null.
void AjouteMatiereTroncCommun(QStringList &l, const TMatiereTroncCommun &matiere)
{
    TBulletinEleveMatiere &ligne = *matiere.Ligne;
    QString cote;
    ligne.GetCoteFormatee(cote);
    l << QStringLiteral("<Matiere") << AttributTC(QStringLiteral("Matiere"), ligne.GetLibelleMatiere())
      << AttributTC(QStringLiteral("PointPeriode"), cote)
      << AttributTC(QStringLiteral("MaxPeriode"), QStringLiteral("20"))
      << AttributTC(QStringLiteral("RemarquePeriode"), ligne.GetRemarques()) << QStringLiteral(">");
    for (const TUniteTroncCommun &u : matiere.Unites) {
        // A unit of the grid for which the pupil has no module is not printed.
        if (!u.Module)
            continue;
        // In these modules the field POURCENTAGE carries the result letter, not a number. An empty
        // one or "NC", in either case, leaves the unit out.
        const QString lettre = u.Module->POURCENTAGE.trimmed();
        if (lettre.isEmpty() || lettre.compare(QLatin1String("NC"), Qt::CaseInsensitive) == 0)
            continue;
        // With a typed mark of 14 the result is "14 / 20"; when TC_NO_NOTE is set the letter takes
        // its place, whatever the mark.
        const QString note = u.Module->COTE_CHIFFRE.trimmed();
        // No mark typed: nothing rather than a bare "/ 20".
        const QString point = GlobalParams.TC_NO_NOTE ? lettre
                              : note.isEmpty()        ? QString()
                                                      : note + QStringLiteral(" / 20");
        // The label is put in by the last arg(), so a "%1" typed inside it stays as it is.
        l << QStringLiteral("<Unite")
          << AttributTC(QStringLiteral("Unite"),
                        QStringLiteral("Unité %1 : %2").arg(u.Unite->NumeroUnite).arg(u.Unite->LibelleUnite))
          << AttributTC(QStringLiteral("AttenduDefinition"), u.Unite->AttenduGenerique)
          << AttributTC(QStringLiteral("ResultatUnite"), lettre)
          << AttributTC(QStringLiteral("UniteCommentaire"), u.Module->REMARQUES)
          << AttributTC(QStringLiteral("ResultatUnitePoint"), point) << QStringLiteral("/>");
    }
    l << QStringLiteral("</Matiere>");
}

} // namespace

// Case and outer spaces do not count: " b " gives 1 on the ABCD scale and 4 on the other. A letter
// foreign to the scale gives kNiveauAucun, the same answer as an empty text.
int NiveauLettreTroncCommun(const QString &lettre, bool echelleABCD)
{
    const QString l = lettre.trimmed().toUpper();
    if (l.isEmpty())
        return kNiveauAucun;
    const auto &lettres = echelleABCD ? kLettresABCD : kLettresBVJO;
    // Starts at kNiveauAcquis, which keeps the filler of slot 0 out of the comparison.
    for (int niveau = kNiveauAcquis; niveau <= kNiveauDepasse; ++niveau)
        if (l == QLatin1String(lettres[niveau]))
            return niveau;
    return kNiveauAucun;
}

QString LettreNiveauTroncCommun(int niveau, bool echelleABCD)
{
    // The range is tested before the table is indexed; kNiveauAucun and other values outside it
    // give an empty text.
    if (niveau < kNiveauAcquis || niveau > kNiveauDepasse)
        return QString();
    return QLatin1String((echelleABCD ? kLettresABCD : kLettresBVJO)[niveau]);
}

// An empty result means that the pupil has a card; otherwise it is the message to show. The order
// matters: the null test protects the calls after it, and the card is fetched only for a pupil of
// the right year. A card without periods passes here, yet GenereXML prints nothing for it.
QString MotifBulletinTroncCommunIndisponible(TEleve *eleve)
{
    if (!eleve)
        return QStringLiteral("Veuillez sélectionner un élève dans l'arborescence");
    if (!eleve->IsTroncCommunS1())
        return QStringLiteral("Veuillez sélectionner un élève de 1re année secondaire du tronc commun");
    if (!BulletinTroncCommunOuNul(*eleve))
        return QStringLiteral("Aucun bulletin n'est attribué à cet élève");
    return QString();
}

// Returns one entry per type 7 row, in the card's order, including rows without units. The entries
// hold plain pointers to the card's rows and modules and to the grid's units, so the list must be
// used before the card is released.
QList<TMatiereTroncCommun> ChargeUnitesTroncCommun(TEcole &ecole, TBulletinEleve &bulletin)
{
    QList<TMatiereTroncCommun> matieres;
    QList<TBulletinEleveMatiere *> lignes;
    bulletin.ListeLignesType7(lignes);
    const TGrillesEvaluations *grille = ecole.GetGrillesEvaluations();
    for (TBulletinEleveMatiere *ligne : lignes) {
        TMatiereTroncCommun matiere{ligne, {}};
        // A row without class subject or subject ends with an empty code, hence with no units.
        const TMatiere *m = ligne->MatiereClasse ? ligne->MatiereClasse->Matiere : nullptr;
        // A subject without official code has no unit (the grid's rows
        // without subject code are no one's).
        const QString code = m ? m->GetCodeOfficielTexte() : QString();
        QList<TGrilleEvaluation *> unites;
        if (!code.isEmpty() && grille)
            grille->ListeParMatiere(code, unites);
        // Modules are fetched only when there are units to match. A unit whose number has no
        // module is kept with a null one, which the printing code then skips.
        TBulletinEleveMatiereModules *modules = unites.isEmpty() ? nullptr : ligne->GetModules();
        for (TGrilleEvaluation *unite : unites)
            matiere.Unites.append({unite, modules ? modules->GetByNum(unite->NumeroUnite) : nullptr});
        matieres.append(matiere);
    }
    return matieres;
}

QString CommentairePeriodeTroncCommun(const TBulletinElevePeriode &periode, TCommentairePeriode champ)
{
    return champ == TCommentairePeriode::Synthese ? periode.GetCommentaireTitulaire()
                                                  : periode.REMARQUES_EDUCATEUR;
}

// Changes the comment in memory, saves it, and takes the change back if saving throws. False means
// that the card has no period of that number; nothing is then changed or saved.
bool EnregistreCommentairePeriodeTroncCommun(TBulletinEleve &bulletin, int numeroPeriode,
                                             TCommentairePeriode champ, const QString &texte)
{
    TBulletinElevePeriodes *periodes = bulletin.GetPeriodes();
    TBulletinElevePeriode *periode = periodes ? periodes->FindPeriode(numeroPeriode) : nullptr;
    if (!periode)
        return false;
    // The write right is demanded before the period is touched.
    ExigeDroit(TDroitEcriture{.Module = ModuleDroit::Bulletins});
    const QString stocke = CommentairePeriodeTroncCommun(*periode, champ);
    // Used both to set the new text and to restore the old one. The educator's remark is cut to
    // 255 characters, so a text of 300 loses its last 45; the other comment is passed on whole.
    const auto pose = [periode, champ](const QString &valeur) {
        if (champ == TCommentairePeriode::Synthese)
            periode->SetCommentaireTitulaire(valeur);
        else
            periode->REMARQUES_EDUCATEUR = valeur.left(255);
    };
    pose(texte);
    try {
        // Add and SaveAll share the try block, so a failure of either restores the old text.
        periodes->Add(periode);
        periodes->SaveAll();
    } catch (...) {
        pose(stocke);
        // Rethrown as it came: the caller learns of the failure, while the object shows the
        // previous comment again.
        throw;
    }
    return true;
}

// Adds one string per printed pupil to `lignes`, and the pictures that these strings refer to by
// file name to `images`. Pupils who are null, of another year, or without a card or first period
// add nothing and raise no message.
void GenereXML(TEcole &ecole, const QList<TEleve *> &eleves, QStringList &lignes,
               QList<TRepportImage> &images, const TEleve *affiche)
{
    if (eleves.isEmpty()) {
        ShowInfo(QStringLiteral("Aucune information à imprimer !"));
        return;
    }
    QString signature;
    // The signature picture is added once for the whole run; each pupil's element only repeats its
    // file name.
    if (GlobalParams.SIGNATU_ON && !GlobalParams.Signature.isNull()) {
        signature = QStringLiteral("signature.jpg");
        images.append({signature, GlobalParams.Signature});
    }
    const QString communication = ecole.GetCommunicationEcole();
    for (TEleve *eleve : eleves) {
        if (!eleve || !eleve->IsTroncCommunS1())
            continue;
        TBulletinEleve *bulletin = BulletinTroncCommunOuNul(*eleve);
        TBulletinElevePeriode *premiere = bulletin ? PremierePeriodeTroncCommun(*bulletin) : nullptr;
        if (premiere) {
            // The start tag stays open until the ">" after NomPeriode, so the attributes,
            // including the optional photo and signature, must all be added before it.
            QStringList l{QStringLiteral("<Eleve")};
            AjouteEleveTroncCommun(l, *eleve);
            AjouteResponsableTroncCommun(l, *eleve);
            ecole.AjouteVariablesEcole(l);
            QImage photo;
            if (eleve->GetPhoto(photo) && !photo.isNull()) {
                // The same name goes into the image list and the attribute: pupil 1234 gives
                // "1234.jpg" in both.
                const QString fichier = QString::number(eleve->ELEVE_ID) + QStringLiteral(".jpg");
                images.append({fichier, photo});
                l << AttributTC(QStringLiteral("FichierPhotoEleve"), fichier);
            }
            if (!signature.isEmpty())
                l << AttributTC(QStringLiteral("Signature"), signature);
            l << AttributTC(QStringLiteral("RemarqueTitulaire"), premiere->GetCommentaireTitulaire())
              << AttributTC(QStringLiteral("VieScolaire"), premiere->REMARQUES_EDUCATEUR)
              << AttributTC(QStringLiteral("Communication"), communication)
              << AttributTC(QStringLiteral("Titulaire"), TitulairesTroncCommun(*eleve))
              << AttributTC(QStringLiteral("NomPeriode"), premiere->GetLibelle()) << QStringLiteral(">");
            // The units are read and written while the card is still held; ReleaseBulletins comes
            // only after the element is complete.
            for (const TMatiereTroncCommun &matiere : ChargeUnitesTroncCommun(ecole, *bulletin))
                AjouteMatiereTroncCommun(l, matiere);
            l << QStringLiteral("</Eleve>");
            // The pupil's lines are joined into a single string because
            // ImprimeSelectionTroncCommun counts the entries to learn whether anyone was printed.
            lignes << l.join(QStringLiteral("\r\n"));
        }
        // Cards are let go as the loop advances, so a large selection does not keep them all
        // loaded. The pupil passed as `affiche` keeps his; with null, no one is spared.
        if (eleve != affiche)
            eleve->ReleaseBulletins();
        // Paints and timers only: a click cannot reach the window mid-print.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

// Returns false when there was nothing to print, otherwise the result of ExecuteRepport.
bool ImprimeSelectionTroncCommun(TEcole &ecole, const QList<TEleve *> &eleves, const TEleve *affiche,
                                 int mode)
{
    QStringList lignes;
    QList<TRepportImage> images;
    GenereXML(ecole, eleves, lignes, images, affiche);
    lignes.insert(0, QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"));
    lignes.insert(1, QStringLiteral("<Root>"));
    lignes << QStringLiteral("</Root>");
    // The XML declaration and the two Root lines make 3 entries; one printed pupil brings the
    // count to 4.
    if (lignes.size() < 4) {
        // An empty selection was told already.
        if (!eleves.isEmpty())
            ShowInfo(QStringLiteral("Aucune information à imprimer"));
        return false;
    }
    TdmMatriceFastRepport pont;
    // The images are handed over before the report runs, since the lines name them.
    pont.SetImages(images);
    return pont.ExecuteRepport(kNomRapportTroncCommun, lignes, {}, kModeleBulletinTroncCommun, mode);
}
