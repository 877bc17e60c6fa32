/*
 * Supplies the default texts of the letters and built-in documents, in two forms. Most letters are
 * plain lines with %X% layout markers and #FIELD# names, put together by JoinLetterLines; the fee
 * reminders and user documents are RTF with [Field] names, built by BuildLetterRtf. Callers reach
 * them through tables: DefaultLetterRows gives the rows to create and DefaultLetterContent the
 * text for a row's code, while BuiltInDocUserIds and BuiltInDocUserRtf do the same for user
 * documents. The codes and identifiers tie these tables together, so a change to one must be made
 * in its partner. Nothing here touches the database.
 */
#include "documents/DefaultLetterTexts.h"

#include "platform/rtf/RtfWriter.h"

#include <QFont>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <initializer_list>

namespace {

// ---------------------------------------------------------------------------
// Letter-language templates: one line per entry, joined by CR LF. Markers:
// %B% bold, %S% normal, %G% left, %D% right, %T% title, %R% small bold.

using TLetterLines = std::initializer_list<const char *>;

// Separators stand between entries only, so the text has no final line break. An empty entry gives
// a blank line: "a", "", "b" becomes "a", CR LF, CR LF, "b". The entries are read as UTF-8 because
// of the accents.
QString JoinLetterLines(TLetterLines lines)
{
    QStringList out;
    for (const char *line : lines)
        out << QString::fromUtf8(line);
    return out.join(QStringLiteral("\r\n"));
}

// The school's letterhead, then the responsible's address and the date.
#define LETTER_HEAD_PARENTS                                                                                      \
    "%R%#LIBELLE_ECOLE#", "%R%#ADRESSE_ECOLE#", "%R%#CP_ECOLE# #LOCALITE_ECOLE#", "",                            \
        "%D%#NOM_RESP# #PRENOM_RESP#", "%D%#RUE_RESP# #NUM_RESP#", "%D%#CODE_RESP# #LOCAL_RESP#", "%D%#PAYS_RESP#", \
        "", "%D%#LOCALITE_ECOLE#, le #DATE_LONG#", ""

// The same, addressed to the adult pupil himself.
#define LETTER_HEAD_PUPIL                                                                                        \
    "%R%#LIBELLE_ECOLE#", "%R%#ADRESSE_ECOLE#", "%R%#CP_ECOLE# #LOCALITE_ECOLE#", "",                            \
        "%D%#NOM_ELEVE# #PRENOM_ELEVE#", "%D%#RUE_RESP# #NUM_RESP#", "%D%#CODE_RESP# #LOCAL_RESP#",               \
        "%D%#PAYS_RESP#", "", "%D%#LOCALITE_ECOLE#, le #DATE_LONG#", ""

// Starts with an empty entry, which is the blank line after the body, so a letter must not add one
// of its own before it. Like the two letterheads it ends without a comma: the user of the macro
// writes the separator, and here it comes last in the list.
#define LETTER_CLOSING                                                                                           \
    "", "Nous vous prions d'agréer, Madame, Monsieur, l'expression de nos salutations distinguées.", "",         \
        "%D%La direction"

// Neighbouring string literals with no comma between them form one line of the letter. The space
// at the end of "10 " is therefore needed, or the text would read "10demi-jours". The count of 10
// is fixed wording, not a field; it has to agree with the code LTRABS10MI and its description in
// DefaultLetterRows.
QString LetterAbsences10Minor()
{
    return JoinLetterLines({LETTER_HEAD_PARENTS,
                            "%B%Concerne : absences non justifiées de #PRENOM_ELEVE# #NOM_ELEVE#, élève de #CLASSE#",
                            "",
                            "Madame, Monsieur,",
                            "",
                            "Nous constatons que votre enfant #PRENOM_ELEVE# #NOM_ELEVE# compte à ce jour 10 "
                            "demi-jours d'absence non justifiés.",
                            "La fréquentation régulière des cours est une obligation ; chaque absence doit être "
                            "justifiée dans les délais fixés par le règlement de l'école.",
                            "Nous vous invitons à prendre contact avec l'éducateur ou avec la direction afin de faire "
                            "le point sur la situation de votre enfant et de convenir, si nécessaire, d'un "
                            "accompagnement.",
                            LETTER_CLOSING});
}

// The counterpart for a pupil of age, who is addressed directly. The head names the pupil but
// still takes street and town from the #..._RESP# fields, as the macro shows. The count of 10 is
// again part of the wording and belongs to LTRABS10MA.
QString LetterAbsences10Adult()
{
    return JoinLetterLines({LETTER_HEAD_PUPIL,
                            "%B%Concerne : vos absences non justifiées (#CLASSE#)",
                            "",
                            "Madame, Monsieur,",
                            "",
                            "Nous constatons que vous comptez à ce jour 10 demi-jours d'absence non justifiés.",
                            "La fréquentation régulière des cours conditionne votre qualité d'élève régulier ; "
                            "chaque absence doit être justifiée dans les délais fixés par le règlement de l'école.",
                            "Nous vous invitons à prendre contact avec l'éducateur ou avec la direction afin de faire "
                            "le point sur votre situation.",
                            LETTER_CLOSING});
}

// Second step for a minor, under code LTRABS20MI. This text states that the school reports the
// absences to the administration, which the adult version does not say; the two are separate texts
// and a change to one does not reach the other.
QString LetterAbsences20Minor()
{
    return JoinLetterLines({LETTER_HEAD_PARENTS,
                            "%B%Concerne : absences non justifiées de #PRENOM_ELEVE# #NOM_ELEVE#, élève de #CLASSE#",
                            "",
                            "Madame, Monsieur,",
                            "",
                            "Votre enfant #PRENOM_ELEVE# #NOM_ELEVE# compte désormais 20 demi-jours d'absence non "
                            "justifiés.",
                            "Comme la réglementation sur l'obligation scolaire l'y oblige, l'école signale cette "
                            "situation aux services compétents de l'administration.",
                            "Nous vous demandons de prendre rendez-vous au plus vite avec la direction afin de "
                            "rechercher ensemble les moyens de rétablir une fréquentation régulière.",
                            LETTER_CLOSING});
}

// Second step for an adult, under code LTRABS20MA: instead of a report to the administration it
// warns of a possible exclusion. The head, the subject and the closing are the same as in the
// other adult absence letters, so only the body needs care when the rules change.
QString LetterAbsences20Adult()
{
    return JoinLetterLines({LETTER_HEAD_PUPIL,
                            "%B%Concerne : vos absences non justifiées (#CLASSE#)",
                            "",
                            "Madame, Monsieur,",
                            "",
                            "Vous comptez désormais 20 demi-jours d'absence non justifiés.",
                            "Nous attirons votre attention sur le fait qu'au-delà de ce nombre, un élève majeur peut "
                            "être exclu de l'établissement selon la procédure prévue par le règlement d'ordre "
                            "intérieur.",
                            "Nous vous demandons de prendre rendez-vous au plus vite avec la direction.",
                            LETTER_CLOSING});
}

// Third step for a minor, under code LTRABS30MI. It opens by recalling earlier letters, so the
// wording supposes that those for 10 and 20 half-days have gone out; nothing in this code checks
// that.
QString LetterAbsences30Minor()
{
    return JoinLetterLines({LETTER_HEAD_PARENTS,
                            "%B%Concerne : absences non justifiées de #PRENOM_ELEVE# #NOM_ELEVE#, élève de #CLASSE#",
                            "",
                            "Madame, Monsieur,",
                            "",
                            "Malgré nos précédents courriers, votre enfant #PRENOM_ELEVE# #NOM_ELEVE# compte "
                            "maintenant 30 demi-jours d'absence non justifiés.",
                            "Une telle situation compromet sa qualité d'élève régulier et, par conséquent, la "
                            "sanction de ses études en fin d'année.",
                            "Nous vous convoquons à un entretien avec la direction ; veuillez prendre contact avec "
                            "le secrétariat dès réception de ce courrier.",
                            LETTER_CLOSING});
}

// Third step for an adult, under code LTRABS30MA, with the same reference to earlier letters. Both
// versions for 30 half-days summon the reader to a meeting, where those for 10 only invite
// contact.
QString LetterAbsences30Adult()
{
    return JoinLetterLines({LETTER_HEAD_PUPIL,
                            "%B%Concerne : vos absences non justifiées (#CLASSE#)",
                            "",
                            "Madame, Monsieur,",
                            "",
                            "Malgré nos précédents courriers, vous comptez maintenant 30 demi-jours d'absence non "
                            "justifiés.",
                            "Une telle situation compromet votre qualité d'élève régulier et peut conduire à votre "
                            "exclusion de l'établissement.",
                            "Nous vous convoquons à un entretien avec la direction ; veuillez prendre contact avec "
                            "le secrétariat dès réception de ce courrier.",
                            LETTER_CLOSING});
}

// No number of absences is quoted, so the letter fits whatever count leads the school to send it,
// unlike the ones for 10, 20 and 30 half-days.
QString LetterPmsMinor()
{
    return JoinLetterLines({LETTER_HEAD_PARENTS,
                            "%B%Concerne : absences de #PRENOM_ELEVE# #NOM_ELEVE#, élève de #CLASSE#",
                            "",
                            "Madame, Monsieur,",
                            "",
                            "Vu le nombre d'absences de votre enfant #PRENOM_ELEVE# #NOM_ELEVE#, nous avons fait "
                            "appel au centre psycho-médico-social (PMS) qui travaille avec l'école.",
                            "Un membre de son équipe prendra contact avec vous afin de rechercher avec vous les "
                            "raisons de ces absences et les aides qui peuvent être apportées.",
                            LETTER_CLOSING});
}

// Same message as LetterPmsMinor, addressed to the pupil; the subject line needs only the class,
// since the name is already in the head.
QString LetterPmsAdult()
{
    return JoinLetterLines({LETTER_HEAD_PUPIL,
                            "%B%Concerne : vos absences (#CLASSE#)",
                            "",
                            "Madame, Monsieur,",
                            "",
                            "Vu le nombre de vos absences, nous avons fait appel au centre psycho-médico-social (PMS) "
                            "qui travaille avec l'école.",
                            "Un membre de son équipe prendra contact avec vous afin de rechercher avec vous les "
                            "raisons de ces absences et les aides qui peuvent vous être apportées.",
                            LETTER_CLOSING});
}

// Written out in full without the shared macros: the addressee is not a family, so the
// responsible's name and address move from the head into the body, and the closing formula is a
// different one. A change to the common letterhead has to be repeated here by hand.
QString LetterYouthCounsellor()
{
    return JoinLetterLines({"%R%#LIBELLE_ECOLE#",
                            "%R%#ADRESSE_ECOLE#",
                            "%R%#CP_ECOLE# #LOCALITE_ECOLE#",
                            "",
                            "%D%Au Conseiller de l'aide à la jeunesse",
                            "",
                            "%D%#LOCALITE_ECOLE#, le #DATE_LONG#",
                            "",
                            "%B%Concerne : absentéisme de #PRENOM_ELEVE# #NOM_ELEVE#, élève de #CLASSE#",
                            "",
                            "Madame la Conseillère, Monsieur le Conseiller,",
                            "",
                            "Nous portons à votre connaissance la situation de #PRENOM_ELEVE# #NOM_ELEVE#, élève de "
                            "#CLASSE#, dont les absences non justifiées se répètent malgré nos démarches auprès de sa "
                            "famille.",
                            "Ses responsables, #NOM_RESP# #PRENOM_RESP#, #RUE_RESP# #NUM_RESP#, #CODE_RESP# "
                            "#LOCAL_RESP#, ont été avertis par courrier et invités à rencontrer la direction.",
                            "Nous restons à votre disposition pour tout renseignement complémentaire.",
                            "",
                            "Veuillez agréer, Madame la Conseillère, Monsieur le Conseiller, l'expression de notre "
                            "considération distinguée.",
                            "",
                            "%D%La direction"});
}

// Besides its use as a letter (LETRETPAR), this text can be the source of user document 115, which
// is made from the template stored in the database. #SANCTION_REPORTEE# has a line to itself, so
// whatever replaces it does not run into the sentence before or after.
QString LetterDetentionParents()
{
    return JoinLetterLines({LETTER_HEAD_PARENTS,
                            "%B%Concerne : retenue de #PRENOM_ELEVE# #NOM_ELEVE#, élève de #CLASSE#",
                            "",
                            "Madame, Monsieur,",
                            "",
                            "Nous vous informons que votre enfant #PRENOM_ELEVE# #NOM_ELEVE# a reçu la sanction "
                            "suivante : #LIB_SANCTION#.",
                            "Motif : #RESUME_FAIT#",
                            "Elle aura lieu le #DATE_SANCTION# à #HEURE_SANCTION# (#HORAIRE_SANCTION#), lieu : "
                            "#LIEU_SANCTION#.",
                            "Travail imposé : #TRAVAIL_IMPOSE#",
                            "#SANCTION_REPORTEE#",
                            "Sanction donnée par : #NOM_PROFESSEUR#",
                            "",
                            "Nous vous remercions de veiller à la présence de votre enfant : une absence à une "
                            "retenue doit être justifiée comme une absence aux cours.",
                            LETTER_CLOSING});
}

// Stored as LETRENPAR, the template from which user document 117 is made. It names a start date
// and the timetable field but no hour or place, which the detention letter does have.
QString LetterExclusionParents()
{
    return JoinLetterLines({LETTER_HEAD_PARENTS,
                            "%B%Concerne : exclusion provisoire de #PRENOM_ELEVE# #NOM_ELEVE#, élève de #CLASSE#",
                            "",
                            "Madame, Monsieur,",
                            "",
                            "En raison des faits suivants : #RESUME_FAIT#, votre enfant #PRENOM_ELEVE# #NOM_ELEVE# "
                            "reçoit la sanction suivante : #LIB_SANCTION#.",
                            "Cette exclusion commence le #DATE_SANCTION# (#HORAIRE_SANCTION#).",
                            "Pendant cette période, votre enfant réalisera le travail suivant : #TRAVAIL_IMPOSE#",
                            "",
                            "Nous vous invitons à prendre contact avec la direction afin d'en parler ensemble.",
                            LETTER_CLOSING});
}

// A slip to be signed and returned, not a letter: a centred-title marker takes the place of the
// letterhead, and neither the address block nor the closing is used. Stored as BILLETRETE, it is
// the template for user document 114.
QString LetterDetentionNote()
{
    return JoinLetterLines({"%T%Billet de retenue",
                            "",
                            "%B%Élève : #NOM_ELEVE# #PRENOM_ELEVE# - Classe : #CLASSE#",
                            "",
                            "Motif : #RESUME_FAIT#",
                            "Sanction : #LIB_SANCTION#",
                            "Date : #DATE_SANCTION# à #HEURE_SANCTION# (#HORAIRE_SANCTION#)",
                            "Lieu : #LIEU_SANCTION#",
                            "Travail imposé : #TRAVAIL_IMPOSE#",
                            "Sanction donnée par : #NOM_PROFESSEUR#",
                            "",
                            "%D%#LOCALITE_ECOLE#, le #DATE_LONG#",
                            "",
                            "Signature des parents :"});
}

// At the foot of the absence card: only its first three lines are printed.
QString AbsenceCardFooter()
{
    // The eight-line look is deceptive: commas separate just three entries, which is exactly what
    // the card prints. A fourth entry would be stored but not appear.
    return JoinLetterLines({"Une absence de trois jours au plus est justifiée par un mot des parents remis à "
                            "l'éducateur au plus tard le lendemain du retour de l'élève.",
                            "Une absence de plus de trois jours exige un certificat médical, remis au plus tard le "
                            "quatrième jour d'absence.",
                            "Toute absence non justifiée dans ces délais est comptée comme injustifiée."});
}

#undef LETTER_HEAD_PARENTS
#undef LETTER_HEAD_PUPIL
#undef LETTER_CLOSING

// ---------------------------------------------------------------------------
// RTF letters with [Field] placeholders, written through the RTF writer.

enum class TLetterStyle { Title, Bold, Text, Right, Small };

// One paragraph of an RTF letter. The text is a UTF-8 literal that is only pointed to, so it has
// to outlive the BuildLetterRtf call; string literals always do.
struct TLetterParagraph
{
    TLetterStyle style;
    const char *text;
};

// Lays the paragraphs out in a temporary text document and has the RTF writer turn it into bytes.
// Each entry becomes exactly one paragraph, and one with an empty text is a blank line. The
// [Field] names pass through as ordinary text, each within a single run of one format.
QByteArray BuildLetterRtf(std::initializer_list<TLetterParagraph> paragraphs)
{
    QTextDocument document;
    document.setDefaultFont(QFont(QStringLiteral("Arial"), 10));
    QTextCursor cursor(&document);
    bool first = true;
    for (const TLetterParagraph &p : paragraphs) {
        // Both formats are made anew for each paragraph, starting from 10 points, normal weight
        // and left alignment. The cases below therefore state just their differences, and a bold
        // title cannot affect the paragraph after it.
        QTextCharFormat chars;
        chars.setFontPointSize(10);
        chars.setFontWeight(QFont::Normal);
        QTextBlockFormat block;
        block.setAlignment(Qt::AlignLeft);
        switch (p.style) {
        case TLetterStyle::Title:
            chars.setFontPointSize(14);
            chars.setFontWeight(QFont::Bold);
            block.setAlignment(Qt::AlignHCenter);
            break;
        // Only the weight changes: subject lines keep the left alignment and 10 points set above.
        case TLetterStyle::Bold:
            chars.setFontWeight(QFont::Bold);
            break;
        // The usual body style is justified, not left-aligned. Blank lines use it as well, where
        // the alignment does not show.
        case TLetterStyle::Text:
            block.setAlignment(Qt::AlignJustify);
            break;
        case TLetterStyle::Right:
            block.setAlignment(Qt::AlignRight);
            break;
        // For a note at the foot of a form: 8 points and italic, on the left.
        case TLetterStyle::Small:
            chars.setFontPointSize(8);
            chars.setFontItalic(true);
            break;
        }
        // A new text document already holds one empty paragraph. The first entry fills that one;
        // calling insertBlock for it as well would leave a blank line at the top of each letter.
        if (first) {
            cursor.setBlockFormat(block);
            cursor.setBlockCharFormat(chars);
            first = false;
        } else {
            // The character format is given to the paragraph itself as well as to its text, so
            // that an empty entry, which inserts no characters, still has the height of its style.
            cursor.insertBlock(block, chars);
        }
        cursor.insertText(QString::fromUtf8(p.text), chars);
    }
    return WriteRtf(document);
}

// Short names for the five styles, to keep the paragraph tables below readable.
constexpr auto LtTitle = TLetterStyle::Title;
constexpr auto LtBold = TLetterStyle::Bold;
constexpr auto LtText = TLetterStyle::Text;
constexpr auto LtRight = TLetterStyle::Right;
constexpr auto LtSmall = TLetterStyle::Small;

// Builds the three reminders from one frame in which the title, the opening and the follow-up
// sentence vary. Levels 1 and 2 are tested by name and any other value gets the third text, so the
// caller has to keep to 1, 2 and 3, as the loop in DefaultLetterContent does.
QByteArray FeeReminderRtf(int level)
{
    const char *title = level == 1 ? "Rappel de paiement" : level == 2 ? "Deuxième rappel de paiement"
                                                                       : "Troisième et dernier rappel de paiement";
    // The first reminder does not use [DateDernierRappel], since no earlier one exists to be
    // dated; the second and third both quote it.
    const char *opening =
        level == 1 ? "Sauf erreur de notre part, la somme de [MontantRestantAPayer] reste due à ce jour pour : "
                     "[LibelleFrais]."
        : level == 2
            ? "Malgré notre rappel du [DateDernierRappel], la somme de [MontantRestantAPayer] reste due à ce jour "
              "pour : [LibelleFrais]."
            : "Malgré nos rappels, dont le dernier date du [DateDernierRappel], la somme de "
              "[MontantRestantAPayer] reste due à ce jour pour : [LibelleFrais].";
    // The tone rises with the level: 1 excuses a payment that crossed the letter, 2 offers a
    // payment plan, 3 announces recovery proceedings. The third refers to "cette date", the
    // [DateLimitePaiement] of the paragraph just before it, so the two paragraphs must stay in
    // this order.
    const char *follow =
        level == 1 ? "Si votre paiement a croisé ce courrier, nous vous prions de ne pas tenir compte de ce rappel."
        : level == 2
            ? "Si vous rencontrez des difficultés, n'hésitez pas à prendre contact avec l'économat afin de convenir "
              "d'un plan de paiement."
            : "Sans paiement ni prise de contact de votre part à cette date, nous serons contraints d'entamer une "
              "procédure de recouvrement.";
    // [CompteBancaireEcole] is the same field that RunDocumentsUpgrade puts into older reminders
    // in place of a written account, so old and new letters end up depending on the one setting.
    return BuildLetterRtf({
        {LtRight, "[LocaliteEcole], le [DateJour]"},
        {LtText, ""},
        {LtTitle, title},
        {LtText, ""},
        {LtBold, "Concerne : [Prenom] [Nom], élève de [Classe]"},
        {LtText, ""},
        {LtText, "Madame, Monsieur,"},
        {LtText, ""},
        {LtText, opening},
        {LtText, "Nous vous remercions de bien vouloir verser ce montant avant le [DateLimitePaiement] sur le compte "
            "[CompteBancaireEcole] de l'école, en mentionnant la communication structurée "
            "[CommunicationStructuree]."},
        {LtText, follow},
        {LtText, ""},
        {LtText, "Nous vous prions d'agréer, Madame, Monsieur, l'expression de nos salutations distinguées."},
        {LtText, ""},
        {LtRight, "La direction"},
    });
}

// Goes to another school, so the address block uses the ...Prec fields while the place and date
// line uses the sender's own town. The signature is made of name and function fields, where the
// fee reminders have the fixed words "La direction".
QByteArray PreviousSchoolRequestRtf()
{
    return BuildLetterRtf({
        {LtRight, "[NomEcolePrec]"},
        {LtRight, "[AdresseEcolePrec]"},
        {LtRight, "[CPEcolePrec] [LocaliteEcolePrec]"},
        {LtText, ""},
        {LtRight, "[LocaliteEcole], le [DateJour]"},
        {LtText, ""},
        {LtBold, "Concerne : demande d'informations administratives"},
        {LtText, ""},
        {LtText, "Madame, Monsieur,"},
        {LtText, ""},
        {LtText, "L'élève [NomEleve] [PrenomEleve], né(e) le [DateNaissance], précédemment inscrit(e) dans votre "
            "établissement, est désormais inscrit(e) dans notre école."},
        {LtText, "Afin de compléter son dossier, nous vous saurions gré de nous faire parvenir les documents "
            "administratifs le concernant : attestations de fréquentation, titres et attestations d'orientation, "
            "décisions du conseil de classe et, le cas échéant, le relevé de ses absences."},
        {LtText, "Nous vous remercions de votre collaboration."},
        {LtText, ""},
        {LtText, "Nous vous prions d'agréer, Madame, Monsieur, l'expression de nos salutations distinguées."},
        {LtText, ""},
        {LtRight, "[PrenomDirection] [NomDirection]"},
        {LtRight, "[FonctionDirection]"},
    });
}

// A form for the parent to complete by hand: both "autorise" and "n'autorise pas" are printed and
// one is struck out. The bold line finishes the sentence begun above it and continued below it, so
// the three paragraphs have to be changed together.
QByteArray PictureConsentRtf()
{
    return BuildLetterRtf({
        {LtTitle, "Autorisation de diffusion de photos"},
        {LtText, ""},
        {LtText, "Je soussigné(e), [CiviliteResponsable1] [NomResponsable1] [PrenomResponsable1], responsable de l'élève "
            "[NomEleve] [PrenomEleve], inscrit(e) en [AnneeEtude] de l'enseignement [TypeEnseignement],"},
        {LtText, ""},
        {LtBold, "autorise / n'autorise pas (biffer la mention inutile)"},
        {LtText, ""},
        {LtText, "l'école à photographier et à filmer mon enfant lors des activités scolaires et à publier ces images "
            "dans ses publications : journal de l'école, site internet et pages de l'école sur les réseaux sociaux."},
        {LtText, "Cette autorisation vaut pour l'année scolaire en cours. Je peux la retirer à tout moment par un simple "
            "courrier adressé à la direction."},
        {LtText, ""},
        {LtText, "Fait à [LocaliteEcole], le [DateJour]."},
        {LtText, ""},
        {LtText, "Signature du responsable :"},
    });
}

// The one RTF text here without any [Field] name: pupil, class and choice are all filled in by
// hand on the dotted lines and between the brackets. It can thus be printed once and copied for
// everybody. It is also the only user of the small style.
QByteArray CourseChoiceFormRtf()
{
    return BuildLetterRtf({
        {LtTitle, "Choix du cours de religion, de morale ou de philosophie"},
        {LtText, ""},
        {LtText, "Chaque élève suit, au choix de ses parents ou de lui-même s'il est majeur, un cours de religion ou le "
            "cours de morale non confessionnelle, ou demande à être dispensé de ces cours ; l'élève dispensé suit "
            "alors une seconde période du cours de philosophie et de citoyenneté."},
        {LtText, ""},
        {LtText, "Nom et prénom de l'élève : ........................................................"},
        {LtText, "Classe : ....................."},
        {LtText, ""},
        {LtBold, "Veuillez cocher une seule case :"},
        {LtText, "(   )  Religion catholique"},
        {LtText, "(   )  Religion protestante"},
        {LtText, "(   )  Religion orthodoxe"},
        {LtText, "(   )  Religion israélite"},
        {LtText, "(   )  Religion islamique"},
        {LtText, "(   )  Morale non confessionnelle"},
        {LtText, "(   )  Dispense : seconde période de philosophie et de citoyenneté"},
        {LtText, ""},
        {LtText, "Ce choix reste valable les années suivantes tant qu'il n'est pas modifié dans les délais fixés par la "
            "réglementation."},
        {LtText, ""},
        {LtText, "Date et signature des parents ou de l'élève majeur :"},
        {LtSmall, "Formulaire à remettre au secrétariat de l'école."},
    });
}

// Goes with the choice form above: it confirms that the form was received and leaves a dotted line
// for the chosen course. Unlike the form it is made for one pupil, with the responsible, the pupil
// and the year of study filled in from fields.
QByteArray CourseChoiceDeclarationRtf()
{
    return BuildLetterRtf({
        {LtTitle, "Déclaration de choix du cours philosophique"},
        {LtText, ""},
        {LtText, "Je soussigné(e), [NomResponsable1] [PrenomResponsable1], responsable de l'élève [NomEleve] "
            "[PrenomEleve], inscrit(e) en [AnneeEtude] de l'enseignement [TypeEnseignement], déclare avoir reçu le "
            "formulaire de choix entre les cours de religion, le cours de morale non confessionnelle et la dispense "
            "de ces cours, et choisir pour mon enfant :"},
        {LtText, ""},
        {LtText, "................................................................................................"},
        {LtText, ""},
        {LtText, "Je sais que ce choix reste valable les années suivantes tant que je ne le modifie pas dans les délais "
            "fixés par la réglementation."},
        {LtText, ""},
        {LtText, "Fait à [LocaliteEcole], le [DateJour]."},
        {LtText, ""},
        {LtText, "Signature :"},
    });
}

// One letter for a family, with four numbered sets of pupil fields, each in a paragraph of its
// own. A fifth child would need a further set here as well as matching [NomEleve5]-style values
// from whatever fills the letter.
QByteArray PlatformAccessRtf()
{
    return BuildLetterRtf({
        {LtRight, "[LocaliteEcole], le [DateJour]"},
        {LtText, ""},
        {LtBold, "Concerne :"},
        {LtBold, "[NomEleve1] [PrenomEleve1]  [ClasseEleve1]"},
        {LtBold, "[NomEleve2] [PrenomEleve2]  [ClasseEleve2]"},
        {LtBold, "[NomEleve3] [PrenomEleve3]  [ClasseEleve3]"},
        {LtBold, "[NomEleve4] [PrenomEleve4]  [ClasseEleve4]"},
        {LtText, ""},
        {LtText, "Madame, Monsieur,"},
        {LtText, ""},
        {LtText, "L'école met à votre disposition une plateforme en ligne sur laquelle vous pouvez suivre la scolarité de "
            "vos enfants : absences, résultats, journal de classe et communications de l'école."},
        {LtText, "Vous y accédez à l'adresse suivante : [AdresseLMV]"},
        {LtText, "Les codes ci-dessous vous sont personnels : ne les communiquez à personne, pas même à vos enfants. "
            "Nous vous conseillons de changer votre mot de passe dès votre première connexion."},
        {LtText, ""},
        {LtBold, "Code de connexion : [Login]"},
        {LtBold, "Mot de passe : [MotPasse]"},
        {LtText, ""},
        {LtText, "Nous vous prions d'agréer, Madame, Monsieur, l'expression de nos salutations distinguées."},
        {LtText, ""},
        {LtRight, "[PrenomDirection] [NomDirection]"},
        {LtRight, "[FonctionDirection]"},
    });
}

// Announces a cost before it is due, where the fee reminders follow an unpaid one: it quotes
// [MontantFrais], the full amount, and not [MontantRestantAPayer]. [LibelleFrais] appears both in
// the subject and in the sentence, so its value has to read well in each.
QByteArray ActivityPaymentRtf()
{
    return BuildLetterRtf({
        {LtRight, "[LocaliteEcole], le [DateJour]"},
        {LtText, ""},
        {LtBold, "Concerne : [LibelleFrais]"},
        {LtText, ""},
        {LtText, "Madame, Monsieur,"},
        {LtText, ""},
        {LtText, "Votre enfant [Prenom] [Nom], élève de [Classe], participera le [DateFrais] à l'activité "
            "« [LibelleFrais] »."},
        {LtText, "La participation demandée s'élève à [MontantFrais]. Nous vous remercions de la verser avant le "
            "[DateLimitePaiement] sur le compte [CompteBancaireEcole] de l'école, en mentionnant la communication "
            "structurée [CommunicationStructuree]."},
        {LtText, "Si le coût de cette activité pose une difficulté à votre famille, n'hésitez pas à prendre contact avec "
            "la direction en toute discrétion."},
        {LtText, ""},
        {LtText, "Nous vous prions d'agréer, Madame, Monsieur, l'expression de nos salutations distinguées."},
        {LtText, ""},
        {LtRight, "[PrenomDirection] [NomDirection]"},
        {LtRight, "[FonctionDirection]"},
    });
}

} // namespace

// The rows RunDocumentsUpgrade inserts when their code is absent, each with its table, code,
// description and address flag. Only the three fee reminders have the flag set. CRTABS_CPL and
// EMLABS_CPL have no text in DefaultLetterContent, so those two are created with an empty content
// for the school to fill.
const std::vector<TDefaultLetterRow> &DefaultLetterRows()
{
    static const std::vector<TDefaultLetterRow> rows = {
        {"DOCUMENTS", "LTRABS30MA", "Lettre d'absence 30 demi jours non justifiés (majeur)", false},
        {"DOCUMENTS", "LTRABS30MI", "Lettre d'absence 30 demi jours non justifiés (mineur)", false},
        {"DOCUMENTS", "LTRABS20MA", "Lettre d'absence 20 demi jours non justifiés (majeur)", false},
        {"DOCUMENTS", "LTRABS20MI", "Lettre d'absence 20 demi jours non justifiés (mineur)", false},
        {"DOCUMENTS", "LTRABS10MA", "Lettre d'absence 10 demi jours non justifiés (majeur)", false},
        {"DOCUMENTS", "LTRABS10MI", "Lettre d'absence 10 demi jours non justifiés (mineur)", false},
        {"DOCUMENTS", "LTR_PMS_MA", "Lettre PMS (majeur)", false},
        {"DOCUMENTS", "LTR_PMS_MI", "Lettre PMS (mineur)", false},
        {"DOCUMENTS", "LTRABS_CAJ", "Lettre CAJ", false},
        {"DOCUMENTS", "LETRETPAR", "Lettre de retenue aux parents", false},
        {"DOCUMENTS", "LETRENPAR", "Lettre de renvoi aux parents", false},
        {"DOCUMENTS", "BILLETRETE", "Billet de Retenue", false},
        {"CARTE_ABSENCE", "CRTABS_CPL", "Texte Complémentaire", false},
        {"CARTE_ABSENCE", "CRTABS_BAS", "Texte de Bas de Page", false},
        {"CARTE_ABSENCE", "EMLABS_CPL", "Texte email Complémentaire", false},
        {"DOCUMENTS", "FRAISRAP1", "Frais de rappel niveau 1", true},
        {"DOCUMENTS", "FRAISRAP2", "Frais de rappel niveau 2", true},
        {"DOCUMENTS", "FRAISRAP3", "Frais de rappel niveau 3", true},
    };
    return rows;
}

// Finds the text for a row's code in two stages: first the table of plain letters, then the three
// fee reminders. A code known to neither gives a null string, not an error, so a misspelt code in
// DefaultLetterRows would pass unnoticed and create an empty letter.
QString DefaultLetterContent(const QString &code)
{
    struct Entry
    {
        const char *code;
        // A function and not a ready text: only the letter asked for is put together, and the
        // table itself stays cheap to keep.
        QString (*text)();
    };
    // MA codes pair with the Adult functions and MI codes with the Minor ones. The compiler cannot
    // notice a swap, as all the functions have the same type.
    static const Entry entries[] = {
        {"LTRABS30MA", &LetterAbsences30Adult}, {"LTRABS30MI", &LetterAbsences30Minor},
        {"LTRABS20MA", &LetterAbsences20Adult}, {"LTRABS20MI", &LetterAbsences20Minor},
        {"LTRABS10MA", &LetterAbsences10Adult}, {"LTRABS10MI", &LetterAbsences10Minor},
        {"LTR_PMS_MA", &LetterPmsAdult},        {"LTR_PMS_MI", &LetterPmsMinor},
        {"LTRABS_CAJ", &LetterYouthCounsellor}, {"LETRETPAR", &LetterDetentionParents},
        {"LETRENPAR", &LetterExclusionParents}, {"BILLETRETE", &LetterDetentionNote},
        {"CRTABS_BAS", &AbsenceCardFooter},
    };
    for (const Entry &e : entries)
        if (code == QLatin1String(e.code))
            return e.text();
    // Builds the code from the level and compares: "FRAISRAP2" matches at level 2 and returns
    // FeeReminderRtf(2). These contents are RTF carried in a string, unlike the marked-up lines
    // returned above, although the rows go into the same DOCUMENTS table.
    for (int level = 1; level <= 3; ++level)
        if (code == QStringLiteral("FRAISRAP") + QString::number(level))
            return QString::fromLatin1(FeeReminderRtf(level));
    return QString();
}

const std::vector<int> &BuiltInDocUserIds()
{
    // Each identifier needs its case in BuiltInDocUserRtf; one without would be given empty bytes
    // as its text. 114, 115 and 117 are left out on purpose of this list's role: they are filled
    // by converting the discipline letters, which requires them to be still empty at that point.
    static const std::vector<int> ids = {1001, 1002, 1003, 1004, 112, 116};
    return ids;
}

QByteArray BuiltInDocUserRtf(int id)
{
    switch (id) {
    case 1001:
        return PreviousSchoolRequestRtf();
    case 1002:
        return PictureConsentRtf();
    case 1003:
        return CourseChoiceFormRtf();
    case 1004:
        return CourseChoiceDeclarationRtf();
    case 112:
        return PlatformAccessRtf();
    case 116:
        return ActivityPaymentRtf();
    // An unknown identifier gives empty bytes and no error.
    default:
        return QByteArray();
    }
}

QString FormerFeeReminderAccount()
{
    // Text to search for, not an account to print: RunDocumentsUpgrade replaces it in the stored
    // fee reminders by the [CompteBancaireEcole] field. The spaces are part of it, so altering the
    // grouping would stop older letters from being recognised.
    return QStringLiteral("BE41 0630 1234 5610");
}
