/*
 * Turns the command line of a plant poll into a checked PlantRequest. wantsPlantPoll() decides
 * from the raw arguments whether this form of poll is meant, addPlantPollOptions() declares its
 * options and readPlantRequest() fills the request. The config is loaded first, then the limits
 * are read, then the writes, because parsePlantWrite() looks up link and variable names in the
 * loaded config. Failures come back as lines of text for the caller to print.
 */
#include "plantrequest.h"

#include "commandline.h"
#include "configparser.h"
#include "variablevalue.h"

namespace {

// Goes on past a bad write so that all of them are reported in one run. The result looks at the
// whole list, so errors has to come in empty.
bool readWrites(const QCommandLineParser &parser, PlantRequest *request, QStringList *errors)
{
    for (const QString &text : parser.values(QStringLiteral("write"))) {
        PlantWrite write;
        QString error;
        if (!parsePlantWrite(request->config, text.trimmed(), &write, &error)) {
            errors->append(QStringLiteral("--write '%1': %2").arg(text.trimmed(), error));
            continue;
        }
        // Which of two writes to one variable lands is up to the driver's queue: refuse the doubt.
        for (const PlantWrite &other : request->writes)
            if (other.link == write.link && other.variable == write.variable)
                errors->append(QStringLiteral("--write '%1' writes the variable of --write '%2'").arg(write.text, other.text));
        // A duplicate is kept as well, so later writes are compared with it too: a third write to
        // one variable gets two messages, one for each earlier write.
        request->writes.append(write);
    }
    return errors->isEmpty();
}

bool readLimits(const QCommandLineParser &parser, PlantRequest *request, QString *error)
{
    if (parser.isSet(QStringLiteral("once")) && parser.isSet(QStringLiteral("cycles"))) {
        *error = QStringLiteral("--once and --cycles exclude each other");
        return false;
    }
    // --once is a count of 1, and 0 means no count. The check above keeps --cycles from being
    // given along with --once and replacing the 1.
    qint64 cycles = parser.isSet(QStringLiteral("once")) ? 1 : 0;
    if (!readNumber(parser, QStringLiteral("cycles"), 1, 1000000000, &cycles, error)
        || !readNumber(parser, QStringLiteral("seconds"), 1, 31536000, &request->seconds, error))
        return false;
    request->cycles = static_cast<quint64>(cycles);
    request->logPath = parser.value(QStringLiteral("log"));
    // PlantPoll::openLog() takes an empty path as no log wanted, so an empty --log value would
    // otherwise be dropped without a word.
    if (parser.isSet(QStringLiteral("log")) && request->logPath.isEmpty()) {
        *error = QStringLiteral("--log needs a file name");
        return false;
    }
    if (parser.isSet(QStringLiteral("log-format")) && !parseLogFormat(parser.value(QStringLiteral("log-format")), &request->logFormat)) {
        *error = QStringLiteral("--log-format must be csv or json, not '%1'").arg(parser.value(QStringLiteral("log-format")));
        return false;
    }
    return true;
}

} // namespace

bool wantsPlantPoll(const QStringList &arguments)
{
    for (const QString &a : arguments)
        if (a == QLatin1String("--config") || a.startsWith(QLatin1String("--config=")))
            return true;
    // Only the word right after "poll" counts, as a later one may be the value of an option: "poll
    // plant.toml" asks for a plant, while in "poll --port X" the X does not.
    return arguments.size() > 1 && !arguments.at(1).startsWith(QLatin1Char('-'));
}

void addPlantPollOptions(QCommandLineParser *parser)
{
    parser->setApplicationDescription(QStringLiteral(
        "Polls every link of a plant's config file (TOML; see docs/host.md) at once, each on its own line\n"
        "and with its own copy of the driver, and shows each link's state and values by name.\n"
        "Exit status: 0 when every link had good replies and delivered every write; 1 when a link\n"
        "never had a good reply or lost a write, or its line failed or was down at the end (which one\n"
        "is said; a link whose line does not open is one), or the log could not be written; 2 for\n"
        "bad input or a bad config (every mistake in it, each with its line and column), and then\n"
        "no line is opened."));
    parser->addHelpOption();
    addVersionOption(parser);
    parser->addPositionalArgument(QStringLiteral("CONFIG"), QStringLiteral("The plant's config file (or --config FILE)."));
    parser->addOption({QStringLiteral("config"), QStringLiteral("The plant's config file."), QStringLiteral("file")});
    parser->addOption({QStringLiteral("write"),
                       QStringLiteral("Write a variable by name at the start, e.g. press.setpoint=12.5 (repeatable)."),
                       QStringLiteral("link.name=value")});
    parser->addOption({QStringLiteral("cycles"),
                       QStringLiteral("Stop once every link has completed this many read cycles and every write has ended."),
                       QStringLiteral("n")});
    parser->addOption({QStringLiteral("once"), QStringLiteral("One read cycle on every link (--cycles 1).")});
    parser->addOption({QStringLiteral("seconds"),
                       QStringLiteral("Stop after this many seconds whatever is pending (default: no limit)."),
                       QStringLiteral("n")});
    parser->addOption({QStringLiteral("log"),
                       QStringLiteral("One line per changed value into this file: time, link, name, value, unit."),
                       QStringLiteral("file")});
    parser->addOption({QStringLiteral("log-format"), QStringLiteral("csv (the default) or json."), QStringLiteral("format")});
    parser->addOption({QStringLiteral("reconnect"),
                       QStringLiteral("A link whose line fails while polling opens it again, with a growing pause, "
                                      "instead of failing.")});
    parser->addOption({QStringLiteral("unpaced"),
                       QStringLiteral("The lines deliver bytes at once, not at their baud rate (simulators run with "
                                      "--no-pacing).")});
    parser->addOption({QStringLiteral("library"), QStringLiteral("Driver library to copy for every link (default: beside snpx)."),
                       QStringLiteral("path")});
}

bool readPlantRequest(const QCommandLineParser &parser, PlantRequest *request, QStringList *errors)
{
    const QStringList positional = parser.positionalArguments();
    const bool named = parser.isSet(QStringLiteral("config"));
    // Exactly one config file, by position or by --config. Giving one of each adds up to 2 and is
    // refused, with all the names in the message.
    if (positional.size() + int(named) != 1) {
        errors->append(positional.size() + int(named) == 0 ? QStringLiteral("name the plant's config file")
                                                           : QStringLiteral("one config file, not '%1'")
                                                                 .arg((positional + parser.values(QStringLiteral("config"))).join(QLatin1Char(' '))));
        return false;
    }
    request->configPath = named ? parser.value(QStringLiteral("config")) : positional.constFirst();
    QVector<ConfigError> configErrors;
    // Limits and writes are not looked at when this fails: the names in a write cannot be resolved
    // against a config that did not load.
    if (!loadPlantConfig(request->configPath, &request->config, &configErrors)) {
        *errors = formatConfigErrors(request->configPath, configErrors);
        return false;
    }
    QString error;
    if (!readLimits(parser, request, &error)) {
        errors->append(error);
        return false;
    }
    request->library = libraryPath(parser);
    request->reconnect = parser.isSet(QStringLiteral("reconnect"));
    request->unpaced = parser.isSet(QStringLiteral("unpaced"));
    return readWrites(parser, request, errors);
}

// Splits at the first dot and the first equals sign, and the dot has to come first. In
// "press.setpoint=12.5" they are at 5 and 14, so the link is "press", the name the 14 - 5 - 1 = 8
// characters "setpoint", and the value "12.5" keeps its own dot. In "x=1.5" the only dot comes
// after the equals sign, and the text is refused.
bool parsePlantWrite(const PlantConfig &config, const QString &text, PlantWrite *write, QString *error)
{
    const int equals = text.indexOf(QLatin1Char('='));
    const int dot = text.indexOf(QLatin1Char('.'));
    if (equals < 0 || dot < 0 || dot > equals) {
        *error = QStringLiteral("expected LINK.NAME=VALUE");
        return false;
    }
    const QString linkName = text.left(dot);
    const QString name = text.mid(dot + 1, equals - dot - 1);
    const LinkConfig *link = config.link(linkName);
    if (!link) {
        *error = QStringLiteral("no link '%1' in the config").arg(linkName);
        return false;
    }
    const VariableConfig *variable = link->variable(name);
    if (!variable) {
        *error = QStringLiteral("link '%1' has no variable '%2'").arg(linkName, name);
        return false;
    }
    // How a value is encoded depends on its variable, so it is checked only once the variable is
    // known. The link, variable and text of write are set only on success.
    if (!encodeValues(*variable, text.mid(equals + 1), &write->elements, error))
        return false;
    // The distance from the start of the vector is the index. This holds only while link() and
    // variable() return pointers into these vectors, not to copies.
    write->link = static_cast<int>(link - config.links.constData());
    write->variable = static_cast<int>(variable - link->variables.constData());
    write->text = text;
    return true;
}
